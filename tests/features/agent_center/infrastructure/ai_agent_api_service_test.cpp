// The agent service against the test service: the envelope test, the agent
// order and course fallback, request shapes, the quote check and the chat
// streams with their failures, the one retry after a refused token and a
// stream outliving the client's receive limit.
#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/http/http_client.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/http/platform_client.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "tests/features/agent_center/agent_center_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs the real service class through the container's client against the test service, so the
// tests see both the returned values and the requests that were received.
class AiAgentApiServiceTest : public AgentCenterTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the container read in the next line belongs to it.
        // The service is bound to the account u1, which matters for the stream test with a second
        // account.
        AgentCenterTest::SetUp();
        api = std::make_shared<AiAgentApiService>(container().read(apiClientProvider),
                                                  container().read(diagnosticStoreProvider), QStringLiteral("u1"));
    }
    // Reads the stream to its end and writes each event as its type, followed by a colon and the
    // content where there is one. A failure while reading leaves through await, so the caller gets
    // the exception and no partial list.
    QStringList streamed(std::shared_ptr<AiEventStream> stream) {
        QStringList seen;
        while (const std::optional<AiStreamEvent> event = await(stream->next())) {
            seen.append(event->type + (event->content ? u':' + *event->content : QString()));
        }
        return seen;
    }
    std::shared_ptr<AiAgentApiService> api;
};

TEST_F(AiAgentApiServiceTest, EnvelopeCodesAreReadLeniently) {
    struct Case {
        Json code;
        std::optional<int> failure;
    };
    // The code may be a text or a number with a fraction part of zero. A code that is missing or
    // cannot be read counts as 500, so an unreadable envelope is a failure and not a success.
    const Case cases[] = {{"200", std::nullopt}, {200.0, std::nullopt}, {nullptr, 500}, {"abc", 500}, {403, 403}};
    for (const Case& c : cases) {
        // Drops the answer scripted for the row before, as all rows use the same path.
        service().reset();
        Json body{{"message", "no"}, {"data", Json::object()}};
        // The null row leaves the key out altogether instead of sending a null.
        if (!c.code.is_null()) {
            body["code"] = c.code;
        }
        service().script({.path = "/api/llm/billing/overview", .body = QByteArray::fromStdString(body.dump()),
                          .contentType = QByteArray("application/json")});
        // Both ways out are checked: a normal return requires that no failure was expected, and a
        // ServerException must carry the expected code. An exception in a success row fails too,
        // since its code does not equal none.
        try {
            await(api->getBillingOverview());
            EXPECT_FALSE(c.failure) << c.code.dump();
        } catch (const ServerException& error) {
            EXPECT_EQ(error.code(), c.failure) << c.code.dump();
            EXPECT_EQ(error.message(), "no");
        }
    }
}

TEST_F(AiAgentApiServiceTest, CatalogueOrderAndTheCourseFallback) {
    const QList<AiAgent> agents = await(api->listAgents());
    QStringList codes;
    for (const AiAgent& agent : agents) {
        codes.append(agent.agentCode);
    }
    // The lists are compared in order, so a changed sort fails even if all agents are there.
    EXPECT_EQ(codes, (QStringList{"action-assistant", "coach", "idea-helper", "single-action-analysis",
                                  "action-record-draft"}));
    // This agent is found through the course lookup, which is asked once, and the result carries
    // the courseId.
    const AiAgent tutor = await(api->getAgent(QStringLiteral("course-tutor")));
    EXPECT_EQ(tutor.courseId, 7);
    EXPECT_EQ(gets("/api/course-chat/agents/by-code/course-tutor"), 1);

    // A 403 means the agent exists but is closed to the user; asking the course service as well
    // would hide that answer.
    service().script({.path = "/api/llm/agents/closed", .status = 403,
                      .envelope = Envelope{.code = 403, .message = "forbidden"}});
    EXPECT_THROW(await(api->getAgent(QStringLiteral("closed"))), ServerException);
    EXPECT_EQ(gets("/api/course-chat/agents/by-code/closed"), 0) << "only a not-found falls back";

    // Limited to one use so that the 500 scripted next for the same path gets its turn. A 404 on
    // the course list means no course agents and gives an empty list, while other failures must
    // reach the caller.
    service().script({.path = "/api/course-chat/agents", .times = 1, .status = 404,
                      .envelope = Envelope{.code = 404, .message = "none"}});
    EXPECT_TRUE(await(api->listCourseAgents()).isEmpty());
    service().script({.path = "/api/course-chat/agents", .status = 500,
                      .envelope = Envelope{.code = 500, .message = "down"}});
    EXPECT_THROW(await(api->listCourseAgents()), ServerException);
}

TEST_F(AiAgentApiServiceTest, RequestShapesAndTitleChecks) {
    await(api->listConversations(3));
    EXPECT_EQ(service().requests("GET", "/api/llm/conversations").back().query, "page=3&size=20");
    // The blank in the id must reach the service as %20, otherwise this scripted answer would not
    // match.
    service().script({.path = "/api/llm/conversations/c%201", .envelope = Envelope{.data = Json::object()}});
    await(api->getConversation(QStringLiteral("c 1")));
    EXPECT_EQ(service().requests("GET", "/api/llm/conversations/c%201").back().query, "size=200");
    // No cursor and no search, whether left out or given as an empty text, go out as bare names.
    const std::pair<std::optional<QString>, std::optional<QString>> blanks[] = {
        {std::nullopt, std::nullopt}, {QString(), QString()}, {QLatin1String(""), QLatin1String("")}};
    for (const auto& [cursor, query] : blanks) {
        await(api->contextOptions(QStringLiteral("idea-helper"), QStringLiteral("actions"), cursor, query));
        EXPECT_EQ(service().requests("GET", "/api/llm/agents/idea-helper/context-options").back().query,
                  "module=actions&after&query");
    }
    // In these query values a blank is written as %20, not as +.
    await(api->contextOptions(QStringLiteral("idea-helper"), QStringLiteral("goals"), QStringLiteral("g 2"),
                              QStringLiteral("run")));
    EXPECT_EQ(service().requests("GET", "/api/llm/agents/idea-helper/context-options").back().query,
              "module=goals&after=g%202&query=run");

    // A blank title and one of 101 characters are refused locally, and the empty list of PATCH
    // requests proves that nothing was sent.
    EXPECT_THROW(await(api->updateConversation(QStringLiteral("c1"), QStringLiteral("   "), std::nullopt)),
                 ValidationException);
    EXPECT_THROW(await(api->updateConversation(QStringLiteral("c1"), QString(101, u'x'), std::nullopt)),
                 ValidationException);
    EXPECT_TRUE(service().requests("PATCH", "/api/llm/conversations/c1").isEmpty());
    service().script({.method = "PATCH", .path = "/api/llm/conversations/c1",
                      .envelope = Envelope{.data = Json{{"conversationId", "c1"}}}});
    // The given text has 103 characters, but the blanks around it are removed before the length is
    // checked, which leaves the permitted 100. The body must hold the trimmed title.
    await(api->updateConversation(QStringLiteral("c1"), QStringLiteral("  ") + QString(100, u'x') + u' ', true));
    EXPECT_EQ(service().requests("PATCH", "/api/llm/conversations/c1").back().json(),
              (Json{{"title", std::string(100, 'x')}, {"archived", true}}));
    // As a path segment ".." could be resolved to the parent path and address something else, so
    // it is refused as an id.
    EXPECT_THROW(await(api->getConversation(QStringLiteral(".."))), ValidationException);
}

TEST_F(AiAgentApiServiceTest, AQuoteForAnotherRequestIsRefused) {
    const CourseChatQuote quote =
        await(api->quoteCourseChat(20, std::nullopt, QStringLiteral("hi"), QStringLiteral("req-1")));
    EXPECT_EQ(quote.requestId, "req-1");
    // The quote is complete and valid except that it answers the request "other", so the
    // comparison of request ids is the one check that can refuse it.
    service().script({.method = "POST", .path = "/api/course-chat/agents/20/quotes",
                      .envelope = Envelope{.data = Json{{"quoteId", "q"}, {"requestId", "other"}, {"state", "PENDING"},
                                                        {"agentId", 20}, {"maximumCharge", 1}, {"minimumCharge", 0},
                                                        {"availableBalance", 5}, {"sufficientBalance", true},
                                                        {"expiresAt", 4102444800000}}}});
    try {
        await(api->quoteCourseChat(20, std::nullopt, QStringLiteral("hi"), QStringLiteral("req-2")));
        FAIL() << "a quote of another request was accepted";
    } catch (const ServerException& error) {
        EXPECT_EQ(error.message(), "费用确认与原请求不一致");
    }
}

TEST_F(AiAgentApiServiceTest, AChatStreamsItsEventsAndSendsItsBodyInOrder) {
    // One byte per chunk splits each Chinese character, three bytes in UTF-8, and separates CR
    // from LF. The reader must therefore collect bytes before it decodes them and must not take a
    // split line end for two.
    plan(Json{{"chunkBytes", 1}, {"lineEnd", "CRLF"}, {"reply", "你好 world"}});
    const QStringList events = streamed(api->streamChat(QStringLiteral("coach"), QList<AiContextReference>{},
                                                        std::nullopt, QStringLiteral("hi"), QStringLiteral("r-1")));
    EXPECT_EQ(events, (QStringList{"meta", "thinking", "message:你好", "message: world", "done"}));
    const RecordedRequest sent = service().requests("POST", "/api/llm/agents/coach/chat/stream").back();
    // Compared as raw text, so the order of the keys counts. The empty list is still sent as [],
    // while the conversation id that was not given leaves no key behind.
    EXPECT_EQ(sent.body, R"({"contextReferences":[],"requestId":"r-1","message":"hi"})");
    EXPECT_EQ(sent.header("accept"), "text/event-stream");
    EXPECT_EQ(account()["charged"], 1.5);
}

TEST_F(AiAgentApiServiceTest, RefusedAnswersMapToTheirFailures) {
    struct Case {
        const char* name;
        Json plan;
        const char* failure;
        std::optional<QString> code;
    };
    // The kind of answer decides the failure: an error in event lines becomes a stream failure, a
    // JSON envelope a server failure, and an HTML page, an unreachable service or a broken
    // connection a network failure, which carries no code. The last row breaks off after the first
    // event, so a started stream can fail too.
    const Case cases[] = {
        {"409 as event lines",
         {{"status", 409}, {"contentType", "text/event-stream"},
          {"body", "data: {\"errorCode\":\"CHAT_START_REJECTED\",\"message\":\"busy\"}\n\n"}},
         "AiStream", QStringLiteral("CHAT_START_REJECTED")},
        {"500 with JSON", {{"status", 500}, {"body", R"({"code":500,"message":"down","errorCode":"AI_DOWN"})"}},
         "Server", QStringLiteral("AI_DOWN")},
        {"502 HTML", {{"status", 502}, {"contentType", "text/html"}, {"body", "<html>bad gateway</html>"}}, "Network",
         std::nullopt},
        {"never reached", {{"neverReached", true}}, "Network", std::nullopt},
        {"cut after meta", {{"cutAfterEvent", 1}, {"cutBytes", 5}}, "Network", std::nullopt},
    };
    for (const Case& c : cases) {
        plan(c.plan);
        // Creating the stream stands outside the try block because its failures show up when it is
        // read. The row's name makes each request id unique, since a repeated id is refused.
        auto stream = api->streamChat(QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"),
                                      QStringLiteral("r-") + QString::fromUtf8(c.name));
        // Stays empty if nothing is thrown, which then fails the comparison with the expected
        // kind.
        QString kind;
        std::optional<QString> code;
        QString message;
        try {
            streamed(stream);
        } catch (const AiStreamException& error) {
            kind = "AiStream";
            code = error.code();
        } catch (const ServerException& error) {
            kind = "Server";
            code = error.errorCode();
        } catch (const NetworkException& error) {
            kind = "Network";
            message = error.message();
        }
        EXPECT_EQ(kind, QString::fromUtf8(c.failure)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        // Only the start of the message is fixed; what follows may differ from one network failure
        // to another.
        if (kind == QLatin1String("Network")) {
            EXPECT_EQ(message.left(5), QStringLiteral("智能体连接")) << c.name << ": " << message.toStdString();
        }
    }
}

TEST_F(AiAgentApiServiceTest, ARepeatedRequestIdIsNeverChargedTwice) {
    // The first stream is read to its end, so its charge has been booked before the id is used
    // again.
    streamed(api->streamChat(QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"),
                             QStringLiteral("same")));
    EXPECT_THROW(streamed(api->streamChat(QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"),
                                          QStringLiteral("same"))),
                 AiStreamException);
    // Still the price of one answer: the second attempt failed and added nothing.
    EXPECT_EQ(account()["charged"], 1.5);
}

TEST_F(AiAgentApiServiceTest, AStreamRefusedWith401RefreshesOnceAndIsSentOnceMore) {
    struct Case {
        const char* name;
        // This becomes the script's number of uses. With 1 the retry gets through to the normal
        // answer, with none it is refused as well.
        std::optional<int> refusals;  // none: every attempt is refused
        bool answered;
    };
    const Case cases[] = {{"a token that expired", 1, true}, {"a token the service keeps refusing", std::nullopt, false}};
    // Before the first charge the account may not be an object yet, and that counts as 0.
    const auto charged = [this] {
        const Json own = account();
        return own.is_object() ? own.value("charged", 0.0) : 0.0;
    };
    // The kept refusal comes last: it ends the session.
    for (const Case& c : cases) {
        // The service keeps its records from one row to the next, so each row notes the counts
        // beforehand and compares the increase.
        const qsizetype refreshed = service().requests("POST", "/api/auth/sessions/refresh").size();
        const qsizetype before = service().requests("POST", "/api/llm/agents/coach/chat/stream").size();
        const double chargedBefore = charged();
        service().script({.method = "POST",
                          .path = "/api/llm/agents/coach/chat/stream",
                          .times = c.refusals,
                          .status = 401,
                          .envelope = Envelope{.code = 401, .message = "expired", .errorCode = "AUTH_TOKEN_INVALID"}});
        // The row's index is the distance between its address and the start of the array, which
        // works because c is a reference and not a copy.
        const QString requestId = QStringLiteral("r-401-%1").arg(&c - cases);
        QStringList events;
        bool failed = false;
        try {
            events = streamed(api->streamChat(QStringLiteral("coach"), std::nullopt, std::nullopt,
                                              QStringLiteral("hi"), requestId));
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(failed, !c.answered) << c.name;
        EXPECT_EQ(service().requests("POST", "/api/auth/sessions/refresh").size(), refreshed + 1) << c.name;
        // Skips the requests of earlier rows and leaves the attempts of this one.
        const QList<RecordedRequest> sent =
            service().requests("POST", "/api/llm/agents/coach/chat/stream").mid(before);
        // An ASSERT, because the lines below index both entries and must not run with fewer.
        ASSERT_EQ(sent.size(), 2) << c.name << ": one retry, never a loop";
        // The unchanged request id lets the service recognise the retry, so a repeated send cannot
        // become a second charge. The authorization header must differ, or the refreshed token was
        // not used.
        EXPECT_EQ(sent[0].body, sent[1].body) << c.name << ": the same request, under the same id";
        EXPECT_NE(sent[0].header("authorization"), sent[1].header("authorization")) << c.name;
        EXPECT_EQ(charged(), chargedBefore + (c.answered ? 1.5 : 0.0)) << c.name;
        if (c.answered) {
            EXPECT_EQ(events, (QStringList{"meta", "thinking", "message:Hello", "message: from", "message: coach",
                                           "message: world", "done"}));
        }
    }
}

TEST_F(AiAgentApiServiceTest, AStreamHasNoReceiveLimitWhereTheClientHasOne) {
    // A client that gives up on any answer silent for a second, with the app's authorization step.
    const std::shared_ptr<ApiClient> app = container().read(apiClientProvider);
    // Takes over the app's options, so the receive limit of one second is the one setting that
    // differs.
    HttpBaseOptions base = app->httpClient()->options();
    base.receiveTimeout = std::chrono::seconds(1);
    const std::shared_ptr<HttpClient> client = createPlatformClient(base);
    // Without the app's authorization step the requests would go out with no token.
    client->addInterceptor(app->authInterceptor());

    // The answer comes after 1.5 seconds, past the limit of one second. This control shows that
    // the limit works; without it the stream's success below would prove nothing.
    service().script({.path = "/api/llm/billing/overview", .envelope = Envelope{.data = Json::object()},
                      .delayMs = 1500});
    EXPECT_THROW(await(client->get(QStringLiteral("/llm/billing/overview"))), HttpClientException)
        << "the client's own limit holds for an ordinary request";

    plan(Json{{"gapMs", 2000}});
    // Built directly on the short-limit client, because the fixture's service would use the app's
    // own client.
    const auto stream = std::make_shared<AiEventStream>(
        client, nullptr, QStringLiteral("/llm/agents/coach/chat/stream"),
        Json{{"requestId", "r-gap"}, {"message", "hi"}}, QStringLiteral("u1"));
    EXPECT_EQ(streamed(stream), (QStringList{"meta", "thinking", "message:Hello", "message: from", "message: coach",
                                             "message: world", "done"}))
        << "two silent seconds after the first event do not end the answer";
}

TEST_F(AiAgentApiServiceTest, ACancelEndsTheReadThatWaitsForTheAnswer) {
    // The answer goes silent for a while after its first event.
    plan(Json{{"gapMs", 3000}});
    const std::shared_ptr<AiEventStream> stream = api->streamChat(
        QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"), QStringLiteral("r-cancel"));
    // Reading the first event makes sure the answer has begun, so the next read falls into the
    // silent gap of three seconds.
    ASSERT_EQ(await(stream->next())->type, "meta");
    auto waiting = startTask(stream->nextBatch());
    // The read must still be pending here, otherwise the cancel would have nothing to end.
    ASSERT_FALSE(waiting.done());
    stream->cancel();
    finish(waiting);
    ASSERT_TRUE(waiting.error()) << "the waiting read went on after the cancel";
    try {
        // Rethrowing is the way to get at the type and message inside the exception pointer. The
        // catch-all turns another type into a test failure.
        std::rethrow_exception(waiting.error());
    } catch (const NetworkException& error) {
        EXPECT_EQ(error.message(), "请求已取消");
    } catch (...) {
        ADD_FAILURE() << "the waiting read did not end as cancelled";
    }
    // A cancelled stream reports its end on further reads and does not throw again.
    EXPECT_FALSE(await(stream->next()));
}

TEST_F(AiAgentApiServiceTest, AStreamForAnotherAccountIsRefusedBeforeSending) {
    // The client is the same as in the other tests, where u1 is accepted; only the account named
    // to the service differs.
    const AiAgentApiService other(container().read(apiClientProvider), nullptr, QStringLiteral("u2"));
    try {
        streamed(other.streamChat(QStringLiteral("coach"), std::nullopt, std::nullopt, QStringLiteral("hi"),
                                  QStringLiteral("r-9")));
        FAIL() << "the stream ran for another account";
    } catch (const NetworkException& error) {
        EXPECT_EQ(error.message(), "请求已取消");
    }
    // The count of zero shows that the check comes before sending, so nothing could be charged to
    // the wrong account.
    EXPECT_EQ(posts("/api/llm/agents/coach/chat/stream"), 0);
}

}  // namespace
}  // namespace verdane::test
