// The scenario agents against the test service: paid once, journalled before
// sending, settled by the request id after a lost answer, and the analysis
// kept on the device before its journal record goes.
#include "core/error/app_exceptions.h"
#include "features/agent_plugins/infrastructure/agent_sse_decoder.h"
#include "features/verdane/infrastructure/ai_analysis_service_impl.h"
#include "tests/features/agent_plugins/infrastructure/agent_api_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Checks the paid calls from outside: the number of posts, the amount charged, the journal record
// and the stored analysis. Each scenario plans a fault in the test service, runs the call through
// settle(), which moves the manual clock so that waits between looks pass quickly, and then reads
// the journal. A record that is gone means the request is settled; one that remains lets a later
// call pick up the same request. The last two tests need no service and cover error texts and
// stream decoding.
class AgentApiServiceTest : public AgentApiServiceFixture {};

TEST_F(AgentApiServiceTest, ADraftIsPaidOnceAndItsRecordRemoved) {
    const ActionDraftResponse draft = settle(agents->generateActionDraft(QStringLiteral("walked the dog")));
    EXPECT_EQ(draft.title, "walked the dog");
    EXPECT_EQ(draft.seedIds, (QList<qint64>{1, 2}));
    const RecordedRequest sent = service().requests("POST", "/api/llm/agent/action-record-draft").back();
    EXPECT_EQ(sent.json()["message"], "walked the dog");
    // The draft's record is found by scenario and input text, and a finished request must leave
    // none behind.
    EXPECT_FALSE(await(journal().find(kActionDraftScenario, QStringLiteral("walked the dog"))));
}

TEST_F(AgentApiServiceTest, ALostDraftAnswerIsSettledWithoutASecondPost) {
    // The answer is an error page, yet the service has recorded the request, so the draft can
    // still be fetched by its request id.
    plan(Json{{"status", 502}, {"contentType", "text/html"}, {"body", "<html>bad gateway</html>"}, {"record", true}});
    const ActionDraftResponse draft = settle(agents->generateActionDraft(QStringLiteral("read a book")));
    EXPECT_EQ(draft.title, "read a book");
    // A single post with a finished draft shows that the result came from the lookup and not from
    // sending again.
    EXPECT_EQ(posts("/api/llm/agent/action-record-draft"), 1);
    EXPECT_EQ(account()["charged"], 1.5);
    EXPECT_FALSE(await(journal().find(kActionDraftScenario, QStringLiteral("read a book"))));
}

TEST_F(AgentApiServiceTest, ADraftStillRunningKeepsItsRecordAndSendsNothingMore) {
    // 100 running polls are far more than the 8 looks made, so the request is still unfinished
    // when the call gives up.
    plan(Json{{"status", 502}, {"body", "x"}, {"record", true}, {"runningPolls", 100}});
    try {
        settle(agents->generateActionDraft(QStringLiteral("cooked")));
        FAIL() << "a running request gave a draft";
    } catch (const BusinessException& error) {
        EXPECT_EQ(error.message(), "原请求仍在生成，请稍后再次点击 AI 辅助填写；届时会自动恢复且不会重复扣费。");
    }
    EXPECT_EQ(gets("/api/llm/invocations/by-request-id"), 8) << "eight looks, 800 ms apart";
    // The record has to survive the failure, since it is what links the next click to the request
    // already sent.
    EXPECT_TRUE(await(journal().find(kActionDraftScenario, QStringLiteral("cooked"))));
    // The same text is asked for again: the kept record leads back to the running request, so the
    // call fails once more and the post count stays at 1.
    EXPECT_THROW(settle(agents->generateActionDraft(QStringLiteral("cooked"))), BusinessException);
    EXPECT_EQ(posts("/api/llm/agent/action-record-draft"), 1);
}

TEST_F(AgentApiServiceTest, ABrokenAnalysisContinuesWithTheMissingRestAndIsCached) {
    // The stream breaks off part way, and the rest has to be joined on without repeating or losing
    // characters.
    plan(Json{{"times", 1}, {"reply", "Hello kind world"}, {"cutAfterEvent", 3}, {"cutBytes", 2}});
    QString failure;
    EXPECT_EQ(analysis(QStringLiteral("a1"), &failure), "Hello kind world") << failure.toStdString();
    EXPECT_EQ(posts("/api/llm/agent/single-action-analysis"), 1);
    // The stored text is the whole joined analysis, not only the part that arrived before the
    // break.
    EXPECT_EQ(settle(agents->getAnalysisContent(QStringLiteral("single_a1"))), "Hello kind world");
    EXPECT_FALSE(await(journal().find(QStringLiteral("single-action-analysis:a1"), std::nullopt)));
    const AiAnalysisServiceImpl flags(container().read(databaseProvider), container().read(storageServiceProvider),
                                      QStringLiteral("u1"));
    EXPECT_TRUE(await(flags.hasAnalysis(QStringLiteral("a1")))) << "the action shows its stored analysis";
}

TEST_F(AgentApiServiceTest, AStoredResultThatDoesNotContinueTheTextKeepsTheRecord) {
    // The saved reply is "Other text", which does not begin with the piece of "Hello kind world"
    // already shown, so appending to it would mix two answers.
    plan(Json{{"times", 1}, {"reply", "Hello kind world"}, {"storedReply", "Other text"}, {"cutAfterEvent", 3}});
    QString failure;
    analysis(QStringLiteral("a2"), &failure);
    EXPECT_EQ(failure, "完整结果已由服务端保存，但与当前残缺内容无法安全拼接。请关闭后重新进入以恢复完整结果。");
    // With the record kept, reopening the analysis can still recover the complete result.
    EXPECT_TRUE(await(journal().find(QStringLiteral("single-action-analysis:a2"), std::nullopt)));
}

TEST_F(AgentApiServiceTest, AConflictIsSettledAsUncertainUnderTheSameId) {
    // A 409 with a recorded request does not prove that nothing was generated, so it is looked up
    // by its id instead of being reported as a failure or sent again.
    plan(Json{{"times", 1}, {"status", 409}, {"record", true}, {"body", R"({"code":409,"message":"busy"})"}});
    QString failure;
    EXPECT_EQ(analysis(QStringLiteral("a3"), &failure), "Thank you for helping today") << failure.toStdString();
    EXPECT_EQ(posts("/api/llm/agent/single-action-analysis"), 1);
}

TEST_F(AgentApiServiceTest, SavingAgainLeavesOneAnalysisPerAccount) {
    await(agents->saveSingleActionAnalysis(QStringLiteral("single_a9"), QStringLiteral("first")));
    await(agents->saveSingleActionAnalysis(QStringLiteral("single_a9"), QStringLiteral("second")));
    const auto database = container().read(databaseProvider);
    // The second save replaces the first in both tables: one mapping row for the scoped id and one
    // analysis row, holding "second".
    EXPECT_EQ(await(database->count(database->actionLlmAnalysesMapTable(), equals("action_id", "user_u1::single_a9"))), 1);
    EXPECT_EQ(await(database->count(database->actionLlmAnalysesTable())), 1);
    EXPECT_EQ(await(agents->getAnalysisContent(QStringLiteral("single_a9"))), "second");
    // A guest on the same database scopes the id as "guest::single_a9" instead of
    // "user_u1::single_a9", so the account's analysis is not visible to it.
    const AgentApiService guest(container().read(apiClientProvider), database, container().read(storageServiceProvider),
                                QStringLiteral("guest"), clock);
    EXPECT_EQ(guest.scopedLocalId(QStringLiteral("single_a9")), "guest::single_a9");
    EXPECT_FALSE(await(guest.getAnalysisContent(QStringLiteral("single_a9"))));
}

TEST(AgentErrorTexts, PrefixesNoActionsAndBodies) {
    // Stacked prefixes are all removed, not just the first, and the rest is trimmed: " boom "
    // becomes "boom".
    EXPECT_EQ(agentErrorMessage(QStringLiteral("AppException: Exception: 请求失败:  boom ")), "boom");
    EXPECT_TRUE(isDailySummaryNoActionsMessage(QStringLiteral("Exception: 今天还没有记录任何行为")));
    EXPECT_TRUE(isDailySummaryNoActionsMessage(QStringLiteral("You have not recorded any action TODAY")));
    // Without the word for today the sentence does not count as the no-actions message. The
    // English form above matches regardless of case.
    EXPECT_FALSE(isDailySummaryNoActionsMessage(QStringLiteral("没有记录任何行为")));
    // When a body holds several data lines, the message of the last one is reported; a blank body
    // falls back to the general text.
    EXPECT_EQ(agentErrorMessageFromResponseBody(QStringLiteral("data: x\n\ndata: {\"message\":\"last\"}\n")), "last");
    EXPECT_EQ(agentErrorMessageFromResponseBody(QStringLiteral("  ")), "智能体请求失败");
    EXPECT_EQ(agentErrorMessageFromResponseBody(QStringLiteral("\"  quoted \"")), "quoted");
}

TEST(AgentSseDecoder, PayloadsLineByLine) {
    struct Case {
        const char* name;
        QByteArray body;
        // Whether a no-actions sentence arriving as plain text is a failure, or ordinary content
        // as in an analysis.
        bool noActionsInText;
        QStringList pieces;
        // Empty when the stream is expected to end normally.
        QString failure;
    };
    // Pieces are given out per data line, so two lines in one event stay two pieces. A blank line
    // ends the event: after "event: error" and a blank line, "fine" is text again. The same
    // no-actions sentence appears twice, failing with the flag on and passing as a piece with it
    // off. A stream without a done mark fails even after giving text.
    const Case cases[] = {
        {"plain text and done", "data:  hello \r\ndata: [DONE]\r\n", true, {"hello"}, {}},
        {"two lines two pieces", "event: message\ndata: {\"content\":\"a\"}\ndata: {\"content\":\"b\"}\n\ndata: [DONE]\n",
         true, {"a", "b"}, {}},
        {"thinking and empty content skipped",
         "data: {\"type\":\"thinking\",\"content\":\"x\"}\ndata: {\"content\":\"\"}\ndata: {\"done\":true}\n", true, {},
         {}},
        {"error key with null", "data: {\"error\":null}\n", true, {}, "智能体请求失败"},
        {"code 500", "data: {\"code\":500,\"message\":\"down\"}\n", true, {}, "down"},
        {"code 200 emits", "data: {\"code\":200,\"content\":\"ok\"}\ndata: [DONE]\n", true, {"ok"}, {}},
        {"error event then reset", "event: error\n\ndata: fine\ndata: [DONE]\n", true, {"fine"}, {}},
        {"no actions in text", "data: 今天没有记录任何行为\n", true, {}, "今天没有记录任何行为"},
        {"no actions in text of an analysis", "data: 今天没有记录任何行为\ndata: [DONE]\n", false,
         {"今天没有记录任何行为"}, {}},
        {"ends early", "data: part\n", true, {"part"}, "智能体连接意外中断"},
    };
    for (const Case& c : cases) {
        std::shared_ptr<ByteStream> stream(makeByteStream(c.body, nullptr, 1));
        AgentSseDecoder decoder(stream, c.noActionsInText);
        QStringList pieces;
        QString failure;
        // Pieces read before an exception are kept, so a case can expect both: "ends early" gives
        // "part" and then the failure.
        try {
            while (const std::optional<QString> piece = await(decoder.next())) {
                pieces.append(*piece);
            }
        } catch (const AppException& error) {
            failure = error.message();
        }
        EXPECT_EQ(pieces, c.pieces) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
