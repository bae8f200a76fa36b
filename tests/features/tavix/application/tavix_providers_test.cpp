// The Tavix reads in the app's container: recorded and replayed cache-first
// answers, access refusals, the assignment scores walk and account switches.
#include "features/tavix/application/tavix_providers.h"

#include "core/error/app_exceptions.h"
#include "features/tavix/infrastructure/tavix_api_service.h"
#include "features/tavix/infrastructure/tavix_draft_store.h"
#include "features/tavix/infrastructure/tavix_pending_checkin_store.h"
#include "tests/support/signed_in_app.h"

#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs the Tavix providers in a signed-in app container against a scripted service, and checks the
// state they end in. A test scripts answers, reads a provider through settledValue, then looks at
// the value, the error or the requests the service recorded. Invalidating a provider between two
// reads is what makes the second one go to the service again. The tests on replay depend on that
// order: first a good read to record, then a failure, then another read. The scores tests follow
// one walk over stages, assignments and pages of submissions.
class TavixProvidersTest : public SignedInAppTest {
protected:
    // Every test starts as u1; the user ids and store keys expected in
    // AnotherUserGetsNewClientAndStores build on this.
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }

    // The state of a read once its live read has ended (kept alive meanwhile).
    template <typename Notifier>
    auto settledValue(const Provider<Notifier>& provider) {
        ProviderSubscription subscription = container().listen(provider, [] {});
        // qWaitFor keeps the event loop running while it polls, so asynchronous answers can
        // arrive. A timeout after 30 seconds is reported with the provider's name but doesn't stop
        // the test: the unfinished state is returned and the caller's own checks run on it.
        const bool ended = QTest::qWaitFor([&] { return container().read(provider)->liveReadEnded(); }, 30000);
        EXPECT_TRUE(ended) << provider.name().toStdString();
        auto state = container().read(provider)->state();
        return state;
    }

    // "last" stays false even on the final page, so a walk over these pages gets no end signal
    // from it.
    Json submissionsPage(qint64 page, qint64 totalPages, Json content = Json::array()) {
        return Json{{"content", std::move(content)}, {"number", page}, {"totalPages", totalPages}, {"last", false}};
    }

};

TEST_F(TavixProvidersTest, SnapshotKeys) {
    // Number and text ids are both written without quotes in the key, as "checkinId: 12" and
    // "left: s1" show.
    EXPECT_EQ(tavixSnapshotKey(QStringLiteral("listCheckinRecords"), familyKeyText(TavixCheckinPageKey{12, 1})),
              QStringLiteral("tavix:listCheckinRecords:(checkinId: 12, page: 1)"));
    EXPECT_EQ(tavixSnapshotKey(QStringLiteral("compareSubmissions"), familyKeyText(TavixComparisonKey{"s1", "s2"})),
              QStringLiteral("tavix:compareSubmissions:(left: s1, right: s2)"));
    // Without a family key the text ends after the operation name, with no trailing colon.
    EXPECT_EQ(tavixSnapshotKey(QStringLiteral("listCheckins")), QStringLiteral("tavix:listCheckins"));
}

TEST_F(TavixProvidersTest, RecordedAnswersReplayWhenTheServiceFails) {
    const AsyncValue<QList<TavixCheckin>> live = settledValue(tavixCheckinsProvider);
    ASSERT_TRUE(live.hasValue());
    // The size is asserted, not just expected, so the replay below can't be compared with a first
    // read that went wrong.
    ASSERT_EQ(live.valueOrNull()->size(), 3);

    container().invalidate(tavixCheckinsProvider);
    // The 503 is in place before the next settledValue, so a value seen there can only be the one
    // recorded by the first read.
    service().script({.path = "/api/checkins", .status = 503, .envelope = Envelope{.code = 503, .message = "busy"}});
    const AsyncValue<QList<TavixCheckin>> replayed = settledValue(tavixCheckinsProvider);
    ASSERT_TRUE(replayed.hasValue()) << "the recorded answer stays shown";
    EXPECT_EQ(replayed.valueOrNull()->first().checkinName, QStringLiteral("Daily reflection"));
}

TEST_F(TavixProvidersTest, AnAccessRefusalDropsTheRecording) {
    ASSERT_TRUE(settledValue(tavixCheckinProvider(1)).hasValue());
    // The refusal is scripted for a single request; the read after it gets the 503 scripted
    // further down.
    service().script({.path = "/api/checkins/1", .times = 1, .status = 403,
                      .envelope = Envelope{.code = 403, .message = "denied", .errorCode = "FORBIDDEN"}});
    tavixCheckinProvider.invalidateAll(container());
    EXPECT_TRUE(settledValue(tavixCheckinProvider(1)).hasError());

    // A 503 alone would let a recorded answer be replayed, as the check-in list shows above. An
    // error without a value therefore proves that the 403 removed the recording.
    service().script({.path = "/api/checkins/1", .status = 503, .envelope = Envelope{.code = 503, .message = "busy"}});
    tavixCheckinProvider.invalidateAll(container());
    const AsyncValue<TavixCheckin> after = settledValue(tavixCheckinProvider(1));
    EXPECT_TRUE(after.hasError());
    EXPECT_FALSE(after.hasValue()) << "nothing recorded is left to replay";
}

TEST_F(TavixProvidersTest, ScoresWalkStopsAtOneHundredPages) {
    // Only page 1 carries this graded submission. The later pages are empty, so the test also
    // shows that an empty page doesn't end the walk.
    const Json graded{{"submissionId", "s"}, {"termId", 1}, {"currentPublishedGrade", {{"gradeId", 1}, {"score", 7}}}};
    service().script({.path = "/api/tavix/stages",
                      .envelope = Envelope{.data = Json::array({Json{{"stageId", 1},
                                                                     {"sortOrder", 1},
                                                                     {"assignments", {Json{{"assignmentId", 9}, {"maxCredits", 3}}}}}})}});
    // One page more than the limit is scripted, and each page claims 300 in total, so a walk that
    // went too far would get a normal answer for page 101 and be caught by the count below.
    for (int page = 1; page <= 101; ++page) {
        service().script({.path = QStringLiteral("/api/tavix/assignments/9/submissions?page=%1&size=100").arg(page),
                          .envelope = Envelope{.data = submissionsPage(page, 300, page == 1 ? Json::array({graded}) : Json::array())}});
    }
    const AsyncValue<QList<TavixAssignmentScoreItem>> scores = settledValue(tavixAssignmentScoresProvider);
    ASSERT_TRUE(scores.hasValue());
    ASSERT_EQ(scores.valueOrNull()->size(), 1);
    // The credits come from the assignment in the stage; the submission itself holds none.
    EXPECT_EQ(scores.valueOrNull()->first().maxCredits.toDouble(), 3);
    int pages = 0;
    // The recorded path is compared without its query, so all pages of the assignment add to the
    // same count.
    for (const RecordedRequest& request : service().requests()) {
        pages += request.path == QStringLiteral("/api/tavix/assignments/9/submissions") ? 1 : 0;
    }
    EXPECT_EQ(pages, 100);
}

TEST_F(TavixProvidersTest, ScoresAreOrderedAndSkipUngraded) {
    // The seeded programme: assignment 101 (sort 1) with attempts 1 and 2, assignment 102 (sort 2).
    const AsyncValue<QList<TavixAssignmentScoreItem>> scores = settledValue(tavixAssignmentScoresProvider);
    ASSERT_TRUE(scores.hasValue());
    QStringList order;
    for (const TavixAssignmentScoreItem& item : *scores.valueOrNull()) {
        order.append(item.submission.submissionId);
    }
    // Assignments go up by sort order while attempts go down: attempt 2 of assignment 101 comes
    // before attempt 1, then assignment 102 follows. The extra parentheses keep the commas of the
    // list from splitting the macro's arguments.
    EXPECT_EQ(order, (QStringList{"s-101-1-2", "s-101-1-1", "s-102-1-1"}));
}

TEST_F(TavixProvidersTest, AnotherUserGetsNewClientAndStores) {
    const auto api = container().read(tavixApiServiceProvider);
    const auto drafts = container().read(tavixDraftStoreProvider);
    EXPECT_EQ(drafts->userId(), QStringLiteral("u1"));
    EXPECT_EQ(container().read(tavixPendingCheckinStoreProvider)->key(), QStringLiteral("user_u1_pending_tavix_checkins_v1"));
    // Saved under the same draft key that u2 loads later, so the empty result there comes from the
    // separation of users and not from a key that was never written.
    await(drafts->save(QStringLiteral("checkin:1"), Json{{"answers", {{"a", "mine"}}}}));
    signIn(QStringLiteral("u2"));
    EXPECT_NE(container().read(tavixApiServiceProvider), api);
    // The store has to be read again after the switch; the one held in drafts was made for u1.
    const auto other = container().read(tavixDraftStoreProvider);
    EXPECT_EQ(other->userId(), QStringLiteral("u2"));
    EXPECT_EQ(await(other->load(QStringLiteral("checkin:1"))), std::nullopt);
    EXPECT_EQ(container().read(tavixPendingCheckinStoreProvider)->key(), QStringLiteral("user_u2_pending_tavix_checkins_v1"));
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

// The flag is raised before the walk starts, so it must be looked at ahead of the first request,
// not only between pages.
TEST_F(TavixProvidersTest, AStoppedScoresWalkSendsNothingMore) {
    const auto api = container().read(tavixApiServiceProvider);
    const TavixStage stage = TavixStage::fromJson(Json{{"assignments", {Json{{"assignmentId", 101}}}}});
    // Shared ownership lets the caller flip the flag while a walk still holds it.
    auto stop = std::make_shared<bool>(true);
    EXPECT_THROW(await(loadTavixAssignmentScores(api, stage, stage.assignments[0], stop)), TavixWalkStopped);
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), QStringLiteral("/api/tavix/assignments/101/submissions")).isEmpty());
    *stop = false;
    // The same call with the flag lowered finds both attempts of assignment 101, so the empty
    // request list above was the work of the flag.
    EXPECT_EQ(await(loadTavixAssignmentScores(api, stage, stage.assignments[0], stop)).size(), 2);
}

}  // namespace
}  // namespace verdane::test
