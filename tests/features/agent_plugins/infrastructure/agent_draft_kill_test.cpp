// An AI draft stopped dead (SIGKILL) after its journal record was stored and
// before the POST, and after the service charged and answered but before the
// answer was taken in: the draft runs in a child process (this executable
// again, in its child mode, on the parent's files and service) whose client
// kills it at that point. Asking for the same draft after the restart settles
// the record by its request id: one charge, never a second POST for an answered
// request.
#include "core/network/api/interceptor.h"
#include "core/network/http/http_client.h"
#include "tests/features/agent_plugins/infrastructure/agent_api_service_fixture.h"
#include "tests/support/app_child_process.h"

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace verdane::test {
namespace draft_kill_test {
namespace {

const char* const kPointVariable = "VERDANE_AI_DRAFT_KILL_POINT";
const QString kSentence = QStringLiteral("carried the shopping upstairs");
const QString kDraftPath = QStringLiteral("/api/llm/agent/action-record-draft");

bool isDraftRequest(const HttpRequestOptions& request) {
    return request.method == QLatin1String("POST") && request.uri().path() == kDraftPath;
}

// Last in the client's chain: dies as the draft request leaves, or as its answer comes back.
class DraftKillingInterceptor : public Interceptor {
public:
    explicit DraftKillingInterceptor(QByteArray point) : point_(std::move(point)) {}

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override {
        if (point_ == "afterJournal" && isDraftRequest(options)) {
            ::kill(::getpid(), SIGKILL);
        }
        co_return options;
    }
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override {
        if (point_ == "afterAnswer" && isDraftRequest(response.requestOptions)) {
            ::kill(::getpid(), SIGKILL);
        }
        co_return response;
    }

private:
    QByteArray point_;
};

// The child: the app's container on the parent's home and service, one draft asked for.
class DraftKillChild : public AgentApiServiceFixture {
public:
    void TestBody() override {}

    [[noreturn]] void run(const QByteArray& point) {
        TestServiceTest::SetUpTestSuite();
        SignedInAppTest::SetUp();
        adoptParentApp();
        openApp({.manualTime = true});
        container().read(apiClientProvider)->httpClient()->addInterceptor(
            std::make_shared<DraftKillingInterceptor>(point));
        makeAgents();
        try {
            settle(agents->generateActionDraft(kSentence));
        } catch (...) {
        }
        std::_Exit(0);
    }
};

class DraftKillChildMode : public ::testing::Environment {
public:
    void SetUp() override {
        const QByteArray point = qgetenv(kPointVariable);
        if (!point.isEmpty()) {
            DraftKillChild().run(point);
        }
    }
};
[[maybe_unused]] ::testing::Environment* const draftKillChildMode =
    ::testing::AddGlobalTestEnvironment(new DraftKillChildMode);

class AgentDraftKillTest : public AgentApiServiceFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(AgentDraftKillTest, AskingAgainSettlesTheRecordByItsIdAndItIsChargedOnce) {
    const std::string point = GetParam();
    closeApp();
    ASSERT_EQ(runAppChild(kPointVariable, GetParam(), service(), "AgentErrorTexts.*"), QProcess::CrashExit)
        << "the child never reached " << point;
    const bool answered = point == "afterAnswer";
    ASSERT_EQ(posts(kDraftPath), answered ? 1 : 0);

    openApp({.signIn = QStringLiteral("u1"), .manualTime = true});
    makeAgents();
    const std::optional<PendingAiScenarioRequest> record = await(journal().find(kActionDraftScenario, kSentence));
    ASSERT_TRUE(record) << "the record outlives the process";

    const ActionDraftResponse draft = settle(agents->generateActionDraft(kSentence));
    EXPECT_EQ(draft.title, kSentence);
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("POST"), kDraftPath);
    ASSERT_EQ(sent.size(), 1) << "an answered request is never sent again";
    EXPECT_EQ(sent[0].json()["requestId"], record->requestId.toStdString());
    EXPECT_EQ(account()["charged"], 1.5);
    EXPECT_FALSE(await(journal().find(kActionDraftScenario, kSentence)));
}

INSTANTIATE_TEST_SUITE_P(KillPoints, AgentDraftKillTest, ::testing::Values("afterJournal", "afterAnswer"));

}  // namespace
}  // namespace draft_kill_test
}  // namespace verdane::test
