// The commitment detail controller belongs to the account that opened it:
// a read that answers after another sign-in is not shown, and a fulfil asked
// after it sends nothing.
#include "core/auth/single_flight.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "features/verdane/application/commitment_detail_controller.h"
#include "features/verdane/domain/repositories/commitment_detail_reader.h"
#include "features/verdane/infrastructure/commitment_detail_api.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The account's real reader, whose answer, once read, waits for the test's go.
class HeldDetailReader : public domain::CommitmentDetailReader {
public:
    HeldDetailReader(std::shared_ptr<domain::CommitmentDetailReader> reader, Completion go)
        : reader_(std::move(reader)), go_(std::move(go)) {}

    // The reader and the completion are copied into locals, so after a suspension the coroutine no
    // longer needs this object, which may be gone once the account changes.
    QCoro::Task<domain::CommitmentEntity> getCommitmentDetail(QString commitmentId) override {
        const auto reader = reader_;
        const Completion go = go_;
        auto reading = reader->getCommitmentDetail(std::move(commitmentId));
        // The real read ends before the wait begins. The answer thus belongs to the account that
        // asked, and just its delivery is held back.
        domain::CommitmentEntity read = co_await std::move(reading);
        auto waiting = go.wait();
        co_await std::move(waiting);
        co_return read;
    }

private:
    std::shared_ptr<domain::CommitmentDetailReader> reader_;
    Completion go_;
};

TEST_F(VerdaneControllerTest, ACommitmentDetailShowsAndWritesOnlyForTheAccountThatOpenedIt) {
    Json onService = wireCommitment(QStringLiteral("c1"), {}, 60);
    // The service holds the new content while the controller is opened with the old, so the text
    // tells whether the late answer was shown.
    onService["content"] = "新内容";
    seedCommitments({onService});
    Completion go;
    // The lambda holds its own copy of the completion, yet completing the test's copy releases the
    // reader, because the copies share one state.
    openContainer(
        {commitmentDetailReaderProvider.overrideWith([go](Ref& ref) -> std::shared_ptr<domain::CommitmentDetailReader> {
            const QString userId = *ref.watch(currentUserIdProvider);
            return std::make_shared<HeldDetailReader>(
                std::make_shared<domain::CommitmentDetailApi>(ref.read(apiClientProvider)->httpClient(), userId), go);
        })});
    Json opened = onService;
    opened["content"] = "旧内容";
    CommitmentDetailController detail(*container, domain::CommitmentEntity::fromJson(opened));
    EXPECT_EQ(detail.owner(), QStringLiteral("u1"));
    auto refreshing = detail.refresh();
    // Waits until the request has reached the service, so the sign-out below falls between the
    // question and its answer.
    ASSERT_TRUE(spinUntil([&] {
        return !service().requests(QStringLiteral("GET"), QStringLiteral("/api/commitments/detail")).isEmpty();
    }));

    await(auth->logout());
    EXPECT_FALSE(detail.ownerSignedIn());
    // Released after the sign-out; the other way round, the answer would arrive while its owner
    // was still signed in.
    go.complete();
    await(std::move(refreshing));
    // The refresh counts as finished although its answer was dropped: the record keeps the old
    // content and no notice appears.
    EXPECT_TRUE(detail.state().refreshed);
    EXPECT_EQ(detail.state().record.content, QStringLiteral("旧内容"));
    EXPECT_FALSE(detail.state().notice);

    // With the owner signed out the fulfilment returns false, leaves the controller idle and sends
    // no request.
    EXPECT_FALSE(await(detail.mutate(false)));
    EXPECT_FALSE(detail.state().busy);
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/commitments/complete")).isEmpty());
}

}  // namespace
}  // namespace verdane::test
