// A chat turn stopped dead (SIGKILL) after its journal entry was stored, after
// "meta" and in the middle of the answer: the turn runs in a child process
// (this executable again, in its child mode, on the parent's files and
// service) that kills itself there. Reopening the page over the same files
// settles the request by its id: the service is asked for its invocation,
// never sent a second POST for an answered request, and charges once.
#include "tests/features/agent_center/application/agent_chat_page_fixture.h"
#include "tests/support/app_child_process.h"

#include <csignal>
#include <unistd.h>

namespace verdane::test {
namespace chat_kill_test {
namespace {

const char* const kPointVariable = "VERDANE_AI_CHAT_KILL_POINT";
const QString kMessage = QStringLiteral("kill me softly");

// Where the child dies, read from the page's state as it changes.
bool reached(const QByteArray& point, const AgentChatState& s) {
    if (point == "afterJournal") {
        // Set once the journal entry is stored, before the stream is opened.
        return s.pendingRequestId.has_value();
    }
    if (point == "afterMeta") {
        return s.invocationId.has_value();
    }
    for (const ChatUiMessage& message : s.messages) {
        if (message.role == QLatin1String("ASSISTANT") && !message.content.isEmpty()) {
            return true;
        }
    }
    return false;
}

// The child: the app's container on the parent's home and service, one turn sent.
class ChatKillChild : public AgentChatPageFixture {
public:
    void TestBody() override {}

    [[noreturn]] void run(const QByteArray& point) {
        // The fixture's own service and home are replaced by the parent's before the app opens.
        TestServiceTest::SetUpTestSuite();
        SignedInAppTest::SetUp();
        adoptParentApp();
        openApp({.manualTime = true});
        const std::unique_ptr<AgentChatPageState> state = page();
        QObject context;
        state->listen(&context, [point](const AgentChatState& s) {
            if (reached(point, s)) {
                ::kill(::getpid(), SIGKILL);
            }
        });
        fake.input = {kMessage, 0, 0};
        try {
            settle(state->sendMessage());
        } catch (...) {
        }
        std::_Exit(0);
    }
};

class ChatKillChildMode : public ::testing::Environment {
public:
    void SetUp() override {
        const QByteArray point = qgetenv(kPointVariable);
        if (!point.isEmpty()) {
            ChatKillChild().run(point);
        }
    }
};
[[maybe_unused]] ::testing::Environment* const chatKillChildMode =
    ::testing::AddGlobalTestEnvironment(new ChatKillChildMode);

class AgentChatKillTest : public AgentChatPageFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void killAt(const char* point) {
        closeApp();
        ASSERT_EQ(runAppChild(kPointVariable, point, service(), "AgentChatRules.DefiniteIfMissing"),
                  QProcess::CrashExit)
            << "the child never reached " << point;
        openApp({.signIn = QStringLiteral("u1"), .manualTime = true});
    }
    // The service's conversation of the killed turn, if it took the request.
    std::optional<QString> servedConversation() {
        const Json own = account();
        for (const Json& conversation : own["conversations"]) {
            for (const Json& message : conversation["messages"]) {
                if (message["content"] == kMessage.toStdString()) {
                    return QString::fromStdString(conversation["conversationId"].get<std::string>());
                }
            }
        }
        return std::nullopt;
    }
};

TEST_P(AgentChatKillTest, ReopeningSettlesTheRequestByItsIdAndItIsChargedOnce) {
    const std::string point = GetParam();
    const QString stream = QStringLiteral("/api/llm/agents/coach/chat/stream");
    killAt(GetParam());
    const bool sent = point != "afterJournal";
    ASSERT_EQ(posts(stream), sent ? 1 : 0);
    const std::optional<QString> served = servedConversation();
    ASSERT_EQ(served.has_value(), sent);

    // The entry names the conversation only when its update after "meta" was stored before the kill.
    std::optional<QString> opened;
    std::optional<PendingAiChatRequest> entry = await(journal()->find(QStringLiteral("coach"), std::nullopt));
    if (!entry && served) {
        opened = served;
        entry = await(journal()->find(QStringLiteral("coach"), served));
    }
    ASSERT_TRUE(entry) << "the entry outlives the process";
    EXPECT_EQ(entry->message, kMessage);

    auto reopened = page(opened);
    settle(reopened->initialize());
    if (!sent) {
        // The service never heard of it: the text is back for a retry under the same id.
        EXPECT_EQ(fake.input.text, kMessage);
        EXPECT_EQ(reopened->state().retryRequestId, entry->requestId);
        settle(reopened->sendMessage());
    }
    // The stored conversation replaces the pending turn once the request is settled.
    const QStringList stored{"USER:" + kMessage, "ASSISTANT:Hello from coach world"};
    EXPECT_TRUE(spinUntil([&] {
        clock->advance(std::chrono::milliseconds(100));
        return !reopened->state().sending && contents(*reopened) == stored;
    }));
    EXPECT_EQ(contents(*reopened), stored);
    const QList<RecordedRequest> sentRequests = service().requests("POST", stream);
    ASSERT_EQ(sentRequests.size(), 1) << "an answered request is never sent again";
    EXPECT_EQ(sentRequests[0].json()["requestId"], entry->requestId.toStdString());
    EXPECT_EQ(account()["charged"], 1.5);
    EXPECT_FALSE(await(journal()->find(QStringLiteral("coach"), reopened->state().conversationId)));
    EXPECT_FALSE(await(journal()->find(QStringLiteral("coach"), std::nullopt)));
}

INSTANTIATE_TEST_SUITE_P(KillPoints, AgentChatKillTest, ::testing::Values("afterJournal", "afterMeta", "midAnswer"));

}  // namespace
}  // namespace chat_kill_test
}  // namespace verdane::test
