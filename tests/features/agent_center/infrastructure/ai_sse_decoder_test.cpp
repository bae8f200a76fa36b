// The chat event decoder over bodies delivered one byte at a time (line ends
// and characters split between chunks), every failure row, the size limit, the refused
// answer's error object and the safe message.
#include "core/diagnostics/diagnostic_store.h"
#include "core/error/app_exceptions.h"
#include "core/network/http/event_stream_reader.h"
#include "core/network/ai_stream/ai_sse_decoder.h"
#include "core/network/ai_stream/ai_stream_failure.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The ids here and in kDone agree on purpose: a done event is accepted only if its invocation and
// conversation are those of the meta event. Neither line has its line end; events() adds it.
const QByteArray kMeta =
    R"(data: {"type":"meta","invocationId":"i1","requestId":"r1","conversationId":"c1","agentCode":"a"})";
const QByteArray kDone = R"(data: {"type":"done","done":true,"invocationId":"i1","conversationId":"c1"})";

struct Outcome {
    QStringList events;  // "type:content" or "type:active"
    QString failure;     // the exception's type and message
};

// By default each byte is a chunk of its own, which splits every CR LF pair and every character of
// more than one byte. Events read before a failure stay in the outcome beside it. An exception of
// another type is not caught and fails the test.
Outcome decode(const QByteArray& body, qsizetype slice = 1, std::shared_ptr<DiagnosticStore> diagnostics = nullptr) {
    std::shared_ptr<ByteStream> stream(makeByteStream(body, nullptr, slice));
    AiSseDecoder decoder(stream, std::move(diagnostics));
    Outcome outcome;
    try {
        // An empty result is the regular end of the stream.
        while (const std::optional<AiStreamEvent> event = await(decoder.next())) {
            QString shown = event->type;
            // Content is tested for presence, not for length: an empty text would still show its
            // colon.
            if (event->content) {
                shown += u':' + *event->content;
            }
            if (event->active) {
                shown += *event->active ? QStringLiteral(":active") : QStringLiteral(":idle");
            }
            outcome.events.append(shown);
        }
    } catch (const AiStreamException& error) {
        // Only the first line is compared, because a recorded failure carries a second line with a
        // diagnostic id that differs on each run.
        outcome.failure = QStringLiteral("AiStream ") + error.message().section(u'\n', 0, 0);
    } catch (const NetworkException& error) {
        outcome.failure = QStringLiteral("Network ") + error.message();
    }
    return outcome;
}

QByteArray events(std::initializer_list<QByteArray> lines, const QByteArray& end = "\n") {
    QByteArray body;
    // An empty entry becomes a blank line, and a blank line closes an event. So {kMeta, "", kDone,
    // ""} makes two events, and leaving out the last "" leaves the second one open.
    for (const QByteArray& line : lines) {
        body += line + end;
    }
    return body;
}

TEST(AiSseDecoder, LineEndsSplitCharactersAndFieldsOnOneByteChunks) {
    const QByteArray message = R"(data: {"type":"message","content":"你好 world","invocationId":"i1"})";
    // All three line ends must give the same events. With CR LF in separate chunks, the LF must
    // not pass for a blank line, or each event would be closed after its first line.
    for (const QByteArray end : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        // The comment line and the id field stand in the same block as the message and must
        // neither end it nor add to its data.
        const QByteArray body = events({kMeta, "", ": keep-alive", "id: 7", message, "", kDone, ""}, end);
        const Outcome outcome = decode(body);
        EXPECT_EQ(outcome.events, (QStringList{"meta", "message:你好 world", "done"})) << end.toHex().constData();
        EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    }
    // Two data lines join with a line feed; one leading space only is removed;
    // the "event:" name wins over the object's "type".
    const Outcome joined = decode(events({kMeta, "", "event:  message ", R"(data:{"content":)",
                                          R"(data:  "a b","type":"x"})", "", kDone, ""}));
    // One space is removed from the event line, which leaves the name with a space on each side;
    // it still counts as message. The two data lines join to an object with a line feed after the
    // colon, which JSON allows.
    EXPECT_EQ(joined.events, (QStringList{"meta", "message:a b", "done"}));
    EXPECT_TRUE(joined.failure.isEmpty()) << joined.failure.toStdString();
}

// Texts read as views of the event's data, escaped ones copied, parsed ones
// from the general parser: each member gives the same value either way, and
// nothing of one event's texts shows in the next.
TEST(AiSseDecoder, MessageTextsWhicheverWayTheObjectIsRead) {
    struct Case {
        const char* name;
        QByteArray data;
        QString shown;
    };
    const Case cases[] = {
        {"escapes", R"({"type":"message","content":"a\"b\\c\/d\n\te"})", "message:a\"b\\c/d\n\te"},
        {"an escaped pair and characters", R"({"type":"message","content":"\ud83d\ude00 \u4f60\u00e9 你"})",
         "message:😀 你é 你"},
        {"an escaped type", R"({"type":"mess\u0061ge","content":"x"})", "message:x"},
        {"members in another order", R"({"content":"late type","releaseId":7,"type":"message"})",
         "message:late type"},
        {"a repeated content, escaped first", R"({"type":"message","content":"\u0041","content":"plain"})",
         "message:plain"},
        {"a repeated content, escaped last", R"({"type":"message","content":"plain","content":"\u0042b"})",
         "message:Bb"},
        {"a long text with an escape past eight bytes",
         R"({"type":"message","content":"abcdefghijklmnop\u0021qrstuvwxyz0123456789"})",
         "message:abcdefghijklmnop!qrstuvwxyz0123456789"},
        {"a nested member (the general parser)", R"({"type":"message","extra":{"a":[1,2]},"content":"ne\u0073ted"})",
         "message:nested"},
        {"a real (the general parser)", R"({"type":"message","content":"real","score":0.5})", "message:real"},
    };
    // An escaped invocation id that reads as the meta's still confirms done.
    const QByteArray done = R"(data: {"type":"done","done":true,"invocationId":"i\u0031","conversationId":"c1"})";
    for (const Case& c : cases) {
        // The plain "next" message follows each case so that a text left over from the case would
        // show up in it.
        const QByteArray body =
            events({kMeta, "", "data: " + c.data, "", R"(data: {"type":"message","content":"next"})", "", done, ""});
        // One run cuts the data into single bytes that have to be gathered, the other gives the
        // whole body as one chunk, so lines can be read where they lie. Both must give the same
        // events.
        for (const qsizetype slice : {qsizetype(1), body.size()}) {
            const Outcome outcome = decode(body, slice);
            EXPECT_EQ(outcome.events, (QStringList{"meta", c.shown, "message:next", "done"})) << c.name << " " << slice;
            EXPECT_TRUE(outcome.failure.isEmpty()) << c.name << ": " << outcome.failure.toStdString();
        }
    }
}

TEST(AiSseDecoder, EventsWithoutDataAndThinkingFlags) {
    // The block with a name but no data gives no event at all; taken as a message it would fail
    // for want of content. A thinking event without the flag counts as active, the number 0 as
    // idle, and the text TRUE as active whatever its case.
    const Outcome outcome = decode(events({kMeta, "", "event: message", "", R"(data: {"type":"thinking"})", "",
                                           R"(data: {"type":"thinking","active":0})", "",
                                           R"(data: {"type":"thinking","active":"TRUE"})", "", kDone, ""}));
    EXPECT_EQ(outcome.events, (QStringList{"meta", "thinking:active", "thinking:idle", "thinking:active", "done"}));
}

TEST(AiSseDecoder, NothingIsReadAfterDone) {
    // The last line would be a format failure if it were read, so an empty failure shows that the
    // decoder stops at done.
    const Outcome outcome = decode(events({kMeta, "", kDone, "", "data: not json at all", ""}));
    EXPECT_EQ(outcome.events, (QStringList{"meta", "done"}));
    EXPECT_TRUE(outcome.failure.isEmpty());
}

TEST(AiSseDecoder, OneByteOrderMarkAtTheStartIsDropped) {
    const QByteArray body = events({kMeta, "", R"(data: {"type":"message","content":"x"})", "", kDone, ""});
    EXPECT_EQ(decode("\xEF\xBB\xBF" + body).events, (QStringList{"meta", "message:x", "done"}));
    // A second mark is text: the line it starts is no data line.
    EXPECT_EQ(decode("\xEF\xBB\xBF\xEF\xBB\xBF" + body).failure, "Network 智能体响应缺少请求身份");
    // A character that only begins like the mark stays.
    EXPECT_EQ(decode("\xEF\xBF\xBE\n" + body).events, (QStringList{"meta", "message:x", "done"}));
}

TEST(AiSseDecoder, ABatchHoldsTheEventsThatCameAndAFailureFollowsIt) {
    const QByteArray message = R"(data: {"type":"message","content":"a"})";
    {
        // The last event is JSON but not an object, so it fails. The three events before it are
        // sound and must reach the caller first.
        std::shared_ptr<ByteStream> stream(makeByteStream(events({kMeta, "", message, "", message, "", "data: 42", ""})));
        AiSseDecoder decoder(stream, nullptr);
        const std::optional<QList<AiStreamEvent>> batch = await(decoder.nextBatch());
        ASSERT_TRUE(batch);
        QStringList types;
        for (const AiStreamEvent& event : *batch) {
            types.append(event.type);
        }
        EXPECT_EQ(types, (QStringList{"meta", "message", "message"}));
        // The failure was held back by the first call and is thrown by the second, not dropped.
        EXPECT_THROW(await(decoder.nextBatch()), NetworkException);
    }
    std::shared_ptr<ByteStream> stream(makeByteStream(events({kMeta, "", message, "", kDone, ""})));
    AiSseDecoder decoder(stream, nullptr);
    const std::optional<QList<AiStreamEvent>> batch = await(decoder.nextBatch());
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->size(), 3);
    // Done closes the batch and the stream with it: the next call gives an empty result, not a
    // failure about an early end.
    EXPECT_EQ(batch->back().type, "done");
    EXPECT_FALSE(await(decoder.nextBatch()));
}

TEST(AiSseDecoder, AReaderThatStopsAskingLeavesTheBodyPaused) {
    QByteArrayList lines{kMeta, ""};
    for (int i = 0; i < 50; ++i) {
        lines += {R"(data: {"type":"message","content":"m)" + QByteArray::number(i) + R"("})", ""};
    }
    lines += {kDone, ""};
    const QByteArray body = lines.join('\n') + '\n';
    // Less than one event's length, so that an event spans several chunks and reading ahead can be
    // measured in small steps.
    constexpr qsizetype kSlice = 16;
    std::shared_ptr<ByteStream> stream(makeByteStream(body, nullptr, kSlice));
    qsizetype delivered = 0;
    // Counts what the stream hands out, apart from what the decoder has turned into events.
    QObject::connect(stream.get(), &ByteStream::chunk, [&delivered](const QByteArray& bytes) { delivered += bytes.size(); });
    AiSseDecoder decoder(stream, nullptr);
    ASSERT_EQ(await(decoder.next())->type, "meta");
    // Gives a stream that was not paused the chance to deliver more; without this turn of the
    // event loop the checks below could pass too early.
    QCoreApplication::processEvents();
    // The meta event's bytes and at most the chunks read ahead.
    EXPECT_TRUE(stream->isPaused());
    // The 2 stands for the line feeds after the meta line and after the blank line. The extra
    // chunk allows for the one in which the event ends, as it may also carry bytes of the next
    // event.
    EXPECT_LE(delivered, kMeta.size() + 2 + (kAiStreamChunksAhead + 1) * kSlice);
    int messages = 0;
    while (const std::optional<AiStreamEvent> event = await(decoder.next())) {
        messages += event->type == QLatin1String("message");
    }
    // Pausing must not lose anything: once the reader asks again, all fifty messages arrive.
    EXPECT_EQ(messages, 50);
}

TEST(AiSseDecoder, ACancelEndsAWaitingRead) {
    // A body that never sends anything.
    std::shared_ptr<ByteStream> silent(new ByteStreamController);
    AiSseDecoder decoder(silent, nullptr);
    auto waiting = startTask(decoder.next());
    // Makes sure that the read is really suspended; otherwise the cancel would come after its end
    // and prove nothing.
    ASSERT_FALSE(waiting.done());
    decoder.cancel();
    finish(waiting);
    // A cancel is an ordinary end, not an exception.
    ASSERT_FALSE(waiting.error());
    // Two optionals are nested here: the outer one says that the task has a result, the inner one
    // is the event, which is empty at the end of a stream.
    ASSERT_TRUE(waiting.value());
    EXPECT_FALSE(waiting.value()->has_value()) << "the waiting read gives nothing";
    // Later reads end at once too, instead of waiting on a body that stays silent.
    EXPECT_FALSE(await(decoder.next()));
}

TEST(AiSseDecoder, FailureRows) {
    struct Case {
        const char* name;
        QByteArray body;
        QString failure;
    };
    // The messages tell three groups apart. Text that is no JSON asks the user to query the
    // original request, and so does a done that does not match the meta. An event of the wrong
    // shape names what is wrong with it. Malformed UTF-8 and a fractional release id are reported
    // as a broken connection. An error event is accepted before meta, since a refused request may
    // never get an identity.
    const Case cases[] = {
        {"[DONE] is not JSON", events({kMeta, "", "data: [DONE]", ""}), "Network 智能体响应格式无效，请查询原请求结果"},
        {"a bare number", events({kMeta, "", "data: 42", ""}), "Network 智能体响应格式无效"},
        {"an unknown type", events({kMeta, "", R"(data: {"type":"usage"})", ""}),
         "Network 智能体响应类型已变化，原请求已保留"},
        {"error before meta", events({R"(data: {"type":"error","code":"X_FAILED","message":"no"})", ""}),
         "AiStream no"},
        {"error without message", events({kMeta, "", R"(event: error)", R"(data: {"code":"X"})", ""}),
         "AiStream 智能体请求失败，请稍后重试"},
        {"a second meta", events({kMeta, "", kMeta, ""}), "Network 智能体响应身份无效"},
        {"meta without agent code",
         events({R"(data: {"type":"meta","invocationId":"i","requestId":"r","conversationId":"c"})", ""}),
         "Network 智能体响应身份无效"},
        {"message before meta", events({R"(data: {"type":"message","content":"x"})", ""}),
         "Network 智能体响应缺少请求身份"},
        {"message without text", events({kMeta, "", R"(data: {"type":"message","content":5})", ""}),
         "Network 智能体回答格式无效"},
        // Each event is read on its own: nothing of the event before it stays.
        {"a message without content after one with it",
         events({kMeta, "", R"(data: {"type":"message","content":"x"})", "", R"(data: {"type":"message"})", ""}),
         "Network 智能体回答格式无效"},
        {"an event without a type after a message",
         events({kMeta, "", R"(data: {"type":"message","content":"x"})", "", R"(data: {"content":"y"})", ""}),
         "Network 智能体响应类型已变化，原请求已保留"},
        {"a message without content after a parsed one",
         events({kMeta, "", R"(data: {"type":"message","content":"x","extra":[1]})", "", R"(data: {"type":"message"})",
                 ""}),
         "Network 智能体回答格式无效"},
        {"done as text", events({kMeta, "", R"(data: {"type":"done","done":"true","invocationId":"i1","conversationId":"c1"})", ""}),
         "Network 完成回执与原请求不一致，请查询原请求结果"},
        {"done of another invocation",
         events({kMeta, "", R"(data: {"type":"done","done":true,"invocationId":"i2","conversationId":"c1"})", ""}),
         "Network 完成回执与原请求不一致，请查询原请求结果"},
        {"a fractional release id", events({kMeta, "", R"(data: {"type":"message","content":"x","releaseId":1.5})", ""}),
         "Network 智能体连接中断，请检查网络后重试"},
        {"the end before done", events({kMeta, "", R"(data: {"type":"message","content":"x"})"}),
         "Network 智能体连接意外中断"},
        {"malformed UTF-8", events({kMeta, "", "data: {\"type\":\"message\",\"content\":\"\xff\"}", ""}),
         "Network 智能体连接中断，请检查网络后重试"},
    };
    for (const Case& c : cases) {
        // Only the failure is compared here; the events before it are left out.
        EXPECT_EQ(decode(c.body).failure, c.failure) << c.name;
    }
}

// A message line of exactly `bytes` bytes, its text made of `unit` (then "x" to fill up).
QByteArray messageLine(qsizetype bytes, const QByteArray& unit = "x") {
    const QByteArray head = R"(data: {"type":"message","content":")";
    const QByteArray tail = R"("})";
    const qsizetype room = bytes - head.size() - tail.size();
    // The division rounds down and the next line makes up the rest. The head has 35 bytes and the
    // tail 2, so for 42 bytes and a unit of three bytes the room is 5: one unit, then two x.
    QByteArray fill = unit.repeated(room / unit.size());
    fill += QByteArray(room - fill.size(), 'x');
    return head + fill + tail;
}

TEST(AiSseDecoder, ALineOrAnEventOverFourMebibytesBreaksTheStream) {
    // Two lines with half the limit each stay below it, but their JSON around the halves takes the
    // joined event over it.
    const QByteArray half(kEventStreamLineLimit / 2, 'y');
    struct Case {
        const char* name;
        QByteArray body;
        QStringList types;
        QString failure;
    };
    // The line end does not count: a line of exactly the limit passes with its line feed added.
    // The limit is in bytes, as the row with about a third as many characters shows. The line
    // without an end must fail as a broken connection, while simply running out of body would give
    // the message for an early end.
    const Case cases[] = {
        {"a line of exactly the limit", events({kMeta, "", messageLine(kEventStreamLineLimit), "", kDone, ""}),
         {"meta", "message", "done"}, QString()},
        {"a line one byte over", events({kMeta, "", messageLine(kEventStreamLineLimit + 1), "", kDone, ""}), {"meta"},
         "Network 智能体连接中断，请检查网络后重试"},
        {"fewer characters than the limit but more bytes",
         events({kMeta, "", messageLine(kEventStreamLineLimit + 3, "你"), "", kDone, ""}), {"meta"},
         "Network 智能体连接中断，请检查网络后重试"},
        {"an event of two lines that are each within it",
         events({kMeta, "", R"(data: {"type":"message","content":")" + half + R"(",)",
                 R"(data: "pad":")" + half + R"("})", "", kDone, ""}),
         {"meta"}, "Network 智能体连接中断，请检查网络后重试"},
        {"a line without an end", kMeta + "\n\n" + QByteArray(kEventStreamLineLimit + 1, 'z'), {"meta"},
         "Network 智能体连接中断，请检查网络后重试"},
    };
    for (const Case& c : cases) {
        // Larger chunks than in the other tests, since single bytes would mean over four million
        // deliveries for each row.
        const Outcome outcome = decode(c.body, 64 * 1024);
        QStringList types;
        for (const QString& event : outcome.events) {
            // The content is cut off so that a failed row does not print mebibytes of text.
            types.append(event.section(u':', 0, 0));
        }
        EXPECT_EQ(types, c.types) << c.name;
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
    }
}

TEST(AiSseDecoder, AnErrorEventRecordsOneDiagnosticWithoutItsText) {
    // The store keeps a callback that refers to this folder, so the folder is declared first and
    // outlives it.
    QTemporaryDir support;
    auto diagnostics = std::make_shared<DiagnosticStore>(DiagnosticStoreOptions{
        .apiBaseAddress = QStringLiteral("https://x/api"), .supportFolder = [&support] { return support.path(); }});
    await(diagnostics->initialize());
    std::shared_ptr<ByteStream> stream(makeByteStream(
        events({kMeta, "", R"(data: {"type":"error","code":"AI_CHAT_INPUT_TOO_LONG","message":"secret text",)"
                R"("requestId":"r1","maxInputCharacters":10,"actualInputCharacters":-1})", ""})));
    AiSseDecoder decoder(stream, diagnostics, QStringLiteral("/api/llm/agents/a/chat/stream"));
    // Takes the meta event, so that the next read meets the error.
    await(decoder.next());
    try {
        await(decoder.next());
        FAIL() << "the error event passed";
    } catch (const AiStreamException& error) {
        EXPECT_EQ(error.code(), "AI_CHAT_INPUT_TOO_LONG");
        // Only known and sensible members are passed on: the limit of 10 stays, the count of -1 is
        // dropped, and the message is not repeated in the details.
        EXPECT_EQ(error.details(), (Json{{"requestId", "r1"}, {"maxInputCharacters", 10}}));
        // The user sees the server's text, then a line with the diagnostic code and an id of 36
        // characters.
        const QRegularExpression reference(QStringLiteral("^secret text\n\\[BUSINESS_ERROR · ([0-9a-f-]{36})\\]$"));
        const QRegularExpressionMatch match = reference.match(error.message());
        ASSERT_TRUE(match.hasMatch()) << error.message().toStdString();
        const QList<NetworkDiagnostic> recorded = diagnostics->events();
        ASSERT_EQ(recorded.size(), 1);
        // The id shown and the id recorded must be the same, or a user who quotes it could not be
        // matched to the record.
        EXPECT_EQ(recorded.front().id, match.captured(1));
        EXPECT_EQ(recorded.front().code, "BUSINESS_ERROR");
        EXPECT_EQ(recorded.front().businessCode, "AI_CHAT_INPUT_TOO_LONG");
        // The path is shortened before it is recorded, so the agent's name in it is not kept.
        EXPECT_EQ(recorded.front().route, "/api/llm/*");
        // Searches the whole serialised record, so the text may not turn up in any field.
        EXPECT_FALSE(recorded.front().toJson().dump().find("secret") != std::string::npos);
    }
}

TEST(AiStreamFailure, ErrorObjectsFromBodies) {
    struct Case {
        const char* name;
        QString body;
        Json code;
        QString message;
    };
    // A body may hold event lines instead of one object; here the second event's object is the one
    // used, and its errorCode goes before its numeric code. A number alone becomes the text "429".
    // With a message at both levels, the outer one wins.
    const Case cases[] = {
        {"409 as event lines", "event: error\ndata: {\"code\":1}\n\ndata: {\"errorCode\":\"CHAT_START_REJECTED\","
                               "\"code\":409,\"message\":\"busy\"}\n\n",
         "CHAT_START_REJECTED", "busy"},
        {"an HTML page", "<html><body>502 Bad Gateway</body></html>", nullptr, "服务器响应格式无效"},
        {"status only", R"({"code":429})", "429", "智能体请求失败"},
        {"data under top level", R"({"data":{"message":"inner","requestId":"r"},"message":"outer"})", nullptr,
         "outer"},
    };
    for (const Case& c : cases) {
        const Json error = aiErrorFromBody(c.body);
        // A missing code and a null one are treated alike, which is what the null rows expect.
        EXPECT_EQ(error.value("code", Json()), c.code) << c.name;
        EXPECT_EQ(QString::fromStdString(error["message"].get<std::string>()), c.message) << c.name;
    }
    // A member found only under data is lifted to the top level.
    EXPECT_EQ(aiErrorFromBody(R"({"data":{"requestId":"r"}})")["requestId"], "r");
}

TEST(AiStreamFailure, SafeMessages) {
    const QString generic = QStringLiteral("智能体请求失败，请稍后重试");
    struct Case {
        Json message;
        QString shown;
    };
    // Five hundred characters are still shown, 501 are not. An empty text, a value that is no
    // text, tags, and signs of a server exception in either case of letters all give way to the
    // general message; a short plain sentence passes unchanged.
    const Case cases[] = {
        {std::string(500, 'a'), QString(500, u'a')},
        {std::string(501, 'a'), generic},
        {"", generic},
        {5, generic},
        {"see <b>this</b>", generic},
        {"java.lang.Exception: boom", generic},
        {"STACKTRACE follows", generic},
        {"failed at Foo.bar(Foo.java:1)", generic},
        {"余额不足", QStringLiteral("余额不足")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aiSafeMessage(c.message), c.shown) << c.message.dump();
    }
}

}  // namespace
}  // namespace verdane::test
