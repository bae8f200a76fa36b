// A chat page's turns against the test service: a sent turn, a break after
// "meta" settled by the invocation, a request lost before "meta" kept for a
// retry under the same id, a restart that recovers the journal entry, and
// the rules of a definite refusal.
#include "core/error/app_exceptions.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "tests/features/agent_center/application/agent_chat_page_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Each page test runs a real page state against the test service. A plan sets what the service
// will do to the answer, settle() runs a send to its end while the manual clock moves on, and the
// outcome is read from the page state, the journal and the service's own records. A finished send
// does not always mean a finished turn, so several tests spin on the state before they check it.
// The last test needs no service and calls the rule functions directly.
class AgentChatPageStateTest : public AgentChatPageFixture {};

TEST_F(AgentChatPageStateTest, ASentTurnStreamsThenShowsTheStoredConversation) {
    plan(Json{{"reply", "Hello there"}});
    auto state = page();
    fake.input = {QStringLiteral("hi coach"), 8, 8};
    settle(state->sendMessage());
    // The send can end before the stored conversation is loaded, so both conditions are awaited.
    // contents() adds " (pending)" to an unsettled message, so the exact match below also shows
    // that the stored turn has replaced the pending one.
    EXPECT_TRUE(spinUntil([&] { return !state->state().loading && state->state().conversation.has_value(); }));
    EXPECT_EQ(contents(*state), (QStringList{"USER:hi coach", "ASSISTANT:Hello there"}));
    EXPECT_TRUE(fake.input.text.isEmpty());
    EXPECT_EQ(fake.balanceChecks, 1);
    EXPECT_FALSE(state->state().sending);
    EXPECT_FALSE(await(journal()->find(QStringLiteral("coach"), state->state().conversationId)));
    EXPECT_TRUE(fake.errors.isEmpty()) << fake.errors.join(u'\n').toStdString();
}

TEST_F(AgentChatPageStateTest, TheStreamedTextGrowsInOrderHoweverTheBodyIsCut) {
    const QString reply = QStringLiteral("一 two 三 four five 六 seven");
    // 0 leaves chunkBytes out of the plan. The Chinese characters in the reply take three bytes
    // each in UTF-8, so pieces of 1 byte can end inside a character, and text decoded piece by
    // piece would come out broken.
    for (const int chunkBytes : {0, 1, 37}) {
        Json shape{{"reply", reply.toStdString()}};
        if (chunkBytes > 0) {
            shape["chunkBytes"] = chunkBytes;
        }
        plan(shape);
        auto state = page();
        QObject context;
        QStringList shown;  // each text of the answer while it streamed
        state->listen(&context, [&shown](const AgentChatState& s) {
            for (const ChatUiMessage& message : s.messages) {
                // The state also changes for reasons other than new text, so a repeated text is
                // skipped. An empty first text may be recorded; it does no harm below, as every
                // string starts with the empty one.
                if (s.pendingAssistantId && message.id == *s.pendingAssistantId &&
                    (shown.isEmpty() || shown.back() != message.content)) {
                    shown.append(message.content);
                }
            }
        });
        fake.input = {QStringLiteral("hi"), 2, 2};
        settle(state->sendMessage());
        ASSERT_FALSE(shown.isEmpty()) << chunkBytes;
        EXPECT_EQ(shown.back(), reply) << chunkBytes;
        for (qsizetype i = 1; i < shown.size(); ++i) {
            // "一 two" followed by "一 two 三" passes; a lost, repeated or reordered piece would
            // break the prefix. Together with the check of the last text, this covers the whole
            // reply.
            EXPECT_TRUE(shown[i].startsWith(shown[i - 1])) << chunkBytes << ": " << shown[i].toStdString();
        }
        EXPECT_TRUE(fake.errors.isEmpty()) << fake.errors.join(u'\n').toStdString();
    }
}

TEST_F(AgentChatPageStateTest, ABreakAfterMetaIsSettledByItsInvocation) {
    // The lookup after the break and the first poll see it running; the poll 2 s later sees it done.
    plan(Json{{"cutAfterEvent", 1}, {"cutBytes", 3}, {"runningPolls", 2}});
    auto state = page();
    fake.input = {QStringLiteral("hello"), 5, 5};
    settle(state->sendMessage());
    // sendMessage() returns once the break is handed over to polling, and sending stays true until
    // a poll finds the invocation done.
    EXPECT_TRUE(state->state().sending) << "the invocation still runs";
    EXPECT_EQ(gets("/api/llm/invocations/by-request-id"), 0) << "the invocation id came with meta";
    // The clock moves on while the polls run; the one 2 s after the first finds it done.
    EXPECT_TRUE(spinUntil([&] {
        // The page's timers run on the manual clock, so the poll due after 2 s needs about twenty
        // of these 100 ms steps. Spinning without them would only time out.
        clock->advance(std::chrono::milliseconds(100));
        return !state->state().sending && state->state().conversation.has_value();
    }));
    // Two answers of "running" from the plan plus the one that finds it done make 3. Lookups by
    // request id have another path and are not counted.
    EXPECT_EQ(invocationPolls(), 3) << "the lookup after the break, the first poll and one 2 s later";
    EXPECT_GE(clock->now(), std::chrono::milliseconds(2000));
    EXPECT_EQ(contents(*state).size(), 2);
    EXPECT_EQ(posts("/api/llm/agents/coach/chat/stream"), 1);
    EXPECT_FALSE(await(journal()->find(QStringLiteral("coach"), state->state().conversationId)));
    EXPECT_EQ(account()["charged"], 1.5);
}

TEST_F(AgentChatPageStateTest, ARequestLostBeforeMetaIsKeptAndRetriedUnderItsId) {
    // The fault holds for one request only, so the retry at the end of the test gets through.
    plan(Json{{"times", 1}, {"neverReached", true}});
    auto state = page();
    fake.input = {QStringLiteral("are you there"), 0, 0};
    settle(state->sendMessage());
    // Without "meta" the page has no invocation id and can ask only by request id. It gives the
    // text back after the third lookup finds nothing.
    EXPECT_EQ(gets("/api/llm/invocations/by-request-id"), 3);
    EXPECT_EQ(fake.input.text, "are you there") << "the text is back in the input box";
    const std::optional<QString> kept = state->state().retryRequestId;
    ASSERT_TRUE(kept);
    EXPECT_TRUE(state->state().messages.isEmpty());
    ASSERT_FALSE(fake.errors.isEmpty());
    EXPECT_TRUE(fake.errors.back().contains(QStringLiteral("requestId"))) << fake.errors.back().toStdString();
    // No conversation id ever arrived, so the entry is found under none.
    EXPECT_TRUE(await(journal()->find(QStringLiteral("coach"), std::nullopt)));

    fake.input = {QStringLiteral("something else"), 0, 0};
    settle(state->sendMessage());
    // The 1 is the lost first POST, which the service still records. The refusal must also leave
    // the kept id in place, as the retry below depends on it.
    EXPECT_EQ(posts("/api/llm/agents/coach/chat/stream"), 1) << "a changed text is refused";

    fake.input = {QStringLiteral("are you there"), 0, 0};
    settle(state->sendMessage());
    EXPECT_TRUE(spinUntil([&] { return !state->state().sending; }));
    // The one check belongs to the first send; neither the refused text nor the retry added
    // another.
    EXPECT_EQ(fake.balanceChecks, 1) << "a retry skips the balance check";
    const QList<RecordedRequest> sent = service().requests("POST", "/api/llm/agents/coach/chat/stream");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(QString::fromStdString(sent.back().json()["requestId"].get<std::string>()), *kept);
    EXPECT_EQ(account()["charged"], 1.5);
}

TEST_F(AgentChatPageStateTest, OpeningAgainRecoversTheJournalledRequest) {
    // With 100 running polls the answer cannot finish while the first page is open, so its entry
    // is still unsettled when the block destroys that page.
    plan(Json{{"cutAfterEvent", 1}, {"runningPolls", 100}});
    std::optional<QString> conversation;
    {
        auto first = page();
        fake.input = {QStringLiteral("long answer please"), 0, 0};
        settle(first->sendMessage());
        conversation = first->state().conversationId;
        ASSERT_TRUE(conversation);
        ASSERT_TRUE(first->state().sending);
    }
    // The page closed while the answer ran; the entry stays for the next opening.
    ASSERT_TRUE(await(journal()->find(QStringLiteral("coach"), conversation)));
    // The new plan lets the next lookup find the answer done. It must be set before the second
    // page starts its recovery.
    plan(Json{{"runningPolls", 0}});
    auto second = page(conversation);
    // initialize() alone recovers the turn: nothing is typed or sent on this page, and the POST
    // count stays at 1.
    settle(second->initialize());
    EXPECT_TRUE(spinUntil([&] { return !second->state().sending && contents(*second).size() == 2; }));
    EXPECT_EQ(contents(*second), (QStringList{"USER:long answer please", "ASSISTANT:Hello from coach world"}));
    EXPECT_FALSE(await(journal()->find(QStringLiteral("coach"), conversation)));
    EXPECT_EQ(posts("/api/llm/agents/coach/chat/stream"), 1);
}

TEST_F(AgentChatPageStateTest, AnotherUserEmptiesThePage) {
    auto state = page();
    fake.input = {QStringLiteral("hi"), 0, 0};
    settle(state->sendMessage());
    ASSERT_FALSE(state->state().messages.isEmpty());
    const qint64 epoch = state->state().sessionEpoch;
    // Nothing is awaited after this call, so the page must already be empty and on the new session
    // when it returns.
    signIn(QStringLiteral("u2"));
    EXPECT_TRUE(state->state().messages.isEmpty());
    EXPECT_TRUE(fake.input.text.isEmpty());
    EXPECT_EQ(state->state().sessionUserId, "u2");
    EXPECT_GT(state->state().sessionEpoch, epoch);
}

// The kill test passes this test's full name when it starts its child process, so a rename has to
// be made there too.
TEST(AgentChatRules, DefiniteIfMissing) {
    const auto refusal = [](const char* code) {
        return std::make_exception_ptr(AiStreamException(QStringLiteral("x"), QString::fromUtf8(code), Json::object()));
    };
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool reusing;
        bool course;
        bool definite;
    };
    // The same code can go either way: an expired course quote is definite with the course flag
    // set and not without it. A broken connection carries no code from the service and is never
    // definite here.
    const Case cases[] = {
        {"too long", refusal("AI_CHAT_INPUT_TOO_LONG"), false, false, true},
        {"balance", refusal("AI_INSUFFICIENT_BALANCE"), false, false, true},
        {"start rejected on a retry", refusal("CHAT_START_REJECTED"), true, false, false},
        {"course quote expired", refusal("COURSE_CHAT_QUOTE_EXPIRED"), true, true, true},
        {"course code on a plain agent", refusal("COURSE_CHAT_QUOTE_EXPIRED"), false, false, false},
        {"another code", refusal("AI_BUSY"), false, true, false},
        {"a broken connection", std::make_exception_ptr(NetworkException(QStringLiteral("x"))), false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(definiteIfMissingFor(c.failure, c.reusing, c.course), c.definite) << c.name;
    }
    // With a limit of 1, a single user message already reaches it, even without an answer. An
    // agent without a limit never does.
    AiAgent limited = AiAgent::fromJson(Json{{"maxConversationRounds", 1}});
    const QList<ChatUiMessage> one{{.id = QStringLiteral("m"), .role = QStringLiteral("USER")}};
    EXPECT_TRUE(hasReachedConversationLimit(limited, one, false));
    EXPECT_FALSE(hasReachedConversationLimit(limited, one, true)) << "older messages are not loaded";
    EXPECT_FALSE(hasReachedConversationLimit(AiAgent{}, one, false));
}

}  // namespace
}  // namespace verdane::test
