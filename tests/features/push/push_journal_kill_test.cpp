// A push registration stopped dead (SIGKILL) after its device request was
// journaled and before it went out, and after the service applied it but
// before the answer was taken in: the registration runs in a child process
// (this executable again, in its child mode, on the parent's files and
// service) whose client kills it at that point. The next synchronisation
// over the same files replays the same request id and the service holds one
// device record.
#include "tests/features/push/push_fixture.h"

#include "core/network/api/api_client_providers.h"
#include "core/network/api/interceptor.h"
#include "core/network/http/http_client.h"
#include "tests/support/app_child_process.h"

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace verdane::test {
namespace push_kill_test {
namespace {

const char* const kPointVariable = "VERDANE_PUSH_KILL_POINT";

bool isDeviceRequest(const HttpRequestOptions& request) {
    return request.method == QLatin1String("PUT") && request.uri().path().endsWith(QLatin1String("/push/devices"));
}

// Last in the client's chain: dies as the device request leaves, or as its answer comes back.
class KillingInterceptor : public Interceptor {
public:
    explicit KillingInterceptor(QByteArray point) : point_(std::move(point)) {}

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override {
        if (point_ == "afterJournal" && isDeviceRequest(options)) {
            ::kill(::getpid(), SIGKILL);
        }
        co_return options;
    }
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override {
        if (point_ == "afterAnswer" && isDeviceRequest(response.requestOptions)) {
            ::kill(::getpid(), SIGKILL);
        }
        co_return response;
    }

private:
    QByteArray point_;
};

// The child: the app's container on the parent's home and service, push switched on.
class PushKillChild : public PushAppTest {
public:
    void TestBody() override {}

    [[noreturn]] void run(const QByteArray& point) {
        // The fixture's own service and home are replaced by the parent's before the app opens.
        TestServiceTest::SetUpTestSuite();
        SignedInAppTest::SetUp();
        adoptParentApp();
        openPushApp();
        container().read(httpClientProvider)->addInterceptor(std::make_shared<KillingInterceptor>(point));
        try {
            await(manager()->synchronize(true, true));
        } catch (...) {
        }
        std::_Exit(0);
    }
};

class PushKillChildMode : public ::testing::Environment {
public:
    void SetUp() override {
        const QByteArray point = qgetenv(kPointVariable);
        if (!point.isEmpty()) {
            PushKillChild().run(point);
        }
    }
};
[[maybe_unused]] ::testing::Environment* const pushKillChildMode =
    ::testing::AddGlobalTestEnvironment(new PushKillChildMode);

class PushJournalKillTest : public PushAppTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PushJournalKillTest, TheNextSynchronisationReplaysTheSameRequestAndTheServiceHoldsOneDevice) {
    const std::string point = GetParam();
    openPushApp();
    closeApp();
    ASSERT_EQ(runAppChild(kPointVariable, GetParam(), service(), "ValidateNativeTokenTest.*"), QProcess::CrashExit)
        << "the child never reached " << point;

    const bool applied = point == "afterAnswer";
    const auto puts = [this] { return service().requests(QStringLiteral("PUT"), QStringLiteral("/api/push/devices")); };
    ASSERT_EQ(puts().size(), applied ? 1 : 0);
    EXPECT_EQ(serviceDevices().size(), applied ? 1U : 0U);

    openPushApp();  // the next start, over the same files
    const std::optional<Json> pending = record("pending");
    ASSERT_TRUE(pending) << "the journaled request outlives the process";
    await(manager()->synchronize());
    const QList<RecordedRequest> sent = puts();
    ASSERT_EQ(sent.size(), applied ? 2 : 1);
    for (const RecordedRequest& request : sent) {
        EXPECT_EQ(request.json()["requestId"], (*pending)["body"]["requestId"]);
    }
    EXPECT_EQ(serviceDevices().size(), 1U) << "one device record, however often it was sent";
    EXPECT_TRUE(manager()->state().registered);
    EXPECT_FALSE(record("pending").has_value());
}

INSTANTIATE_TEST_SUITE_P(KillPoints, PushJournalKillTest, ::testing::Values("afterJournal", "afterAnswer"));

}  // namespace
}  // namespace push_kill_test
}  // namespace verdane::test
