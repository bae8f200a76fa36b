// The event-stream reader as tables: each row's chunks fed in turn, and what
// was read from them written as one transcript ("name=value" a field, "end"
// the blank line, "!limit" and "!utf8" the reader's refusals).
#include "core/network/http/event_stream_events.h"
#include "core/network/http/event_stream_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verdane {
namespace {

// One table row. The limit defaults to the real one, and rows about limits set 8 so that their
// input stays readable.
struct Row {
    const char* what;
    std::vector<QByteArray> chunks;
    std::string transcript;
    qsizetype limit = kEventStreamLineLimit;
};

void append(std::string& transcript, const std::string& item) {
    transcript += (transcript.empty() ? "" : " | ") + item;
}

// Feeds the chunks to one reader, so state carries over between them as it would on a connection.
// Reading stops at the first refusal, which is therefore the last item of a transcript.
std::string readLines(const std::vector<QByteArray>& chunks, qsizetype limit) {
    EventStreamReader reader(limit);
    std::string transcript;
    for (const QByteArray& chunk : chunks) {
        if (!reader.feed(chunk)) {
            append(transcript, "!utf8");
            break;
        }
        // Finished lines are drained before the limit is checked. In the reverse order "a: 1"
        // followed by an overlong line would lose its "a=1".
        while (const std::optional<EventStreamLine> line = reader.next()) {
            append(transcript, line->kind == EventStreamLine::Kind::eventEnd
                                   ? std::string("end")
                                   : std::string(line->name) + "=" + std::string(line->value));
        }
        if (reader.overLimit()) {
            append(transcript, "!limit");
            break;
        }
    }
    return transcript;
}

// Same loop one level up, with whole events as items. An event without a name prints as "[]"
// before its data.
std::string readEvents(const std::vector<QByteArray>& chunks, qsizetype limit) {
    EventStreamEvents events(limit);
    std::string transcript;
    for (const QByteArray& chunk : chunks) {
        if (!events.feed(chunk)) {
            append(transcript, "!utf8");
            break;
        }
        while (const std::optional<EventStreamEvent> event = events.next()) {
            append(transcript, "[" + event->name.value_or("") + "]" + std::string(event->data));
        }
        if (events.overLimit()) {
            append(transcript, "!limit");
            break;
        }
    }
    return transcript;
}

TEST(EventStreamReader, LinesAndFields) {
    // In the split CR LF row the LF opening the second chunk belongs to the CR before it, so no
    // "end" appears; LF CR, in contrast, is two line ends. The limit counts the field name but not
    // the line end: "data: 12" is exactly 8 bytes and passes, "data: 123" is 9 and fails. Literals
    // are broken after \xBF because the "da" of "data" would otherwise be read as more hex digits.
    const std::vector<Row> rows{
        {"one line", {"data: a\n"}, "data=a"},
        {"a line split across chunks", {"da", "ta: a", "b\n"}, "data=ab"},
        {"an unended line waits", {"data: a"}, ""},
        {"CR LF", {"data: a\r\n\r\n"}, "data=a | end"},
        {"CR LF split between chunks", {"data: a\r", "\ndata: b\n"}, "data=a | data=b"},
        {"a lone CR", {"data: a\rdata: b\r"}, "data=a | data=b"},
        {"LF CR is two ends", {"data: a\n\r"}, "data=a | end"},
        {"a comment is passed over", {": ping\n", "data: x\n"}, "data=x"},
        {"a line without a colon is passed over", {"data\nevent\n"}, ""},
        {"the value keeps later colons", {"data:x: y\n"}, "data=x: y"},
        {"one space after the colon is dropped", {"data:  two\n", "data:x\n"}, "data= two | data=x"},
        {"any field name", {"id: 7\nretry: 10\n"}, "id=7 | retry=10"},
        {"a byte order mark at the start", {"\xEF\xBB\xBF" "data: a\n"}, "data=a"},
        {"a byte order mark split between chunks", {"\xEF", "\xBB", "\xBF" "data: a\n"}, "data=a"},
        {"held bytes that are no mark", {"\xEF\xBB", "\xBEx: v\n"}, "\xEF\xBB\xBEx=v"},
        {"a second mark is text", {"\xEF\xBB\xBF\xEF\xBB\xBFx: v\n"}, "\xEF\xBB\xBFx=v"},
        {"a character split between chunks", {"data: \xC3", "\xA9\n"}, "data=\xC3\xA9"},
        {"broken UTF-8", {"data: a\n", "data: \xFF\n"}, "data=a | !utf8"},
        {"a line at the limit", {"data: 12\n"}, "data=12", 8},
        {"a line over the limit", {"data: 123\n"}, "!limit", 8},
        {"an unended line over the limit", {"data: ", "123"}, "!limit", 8},
        {"the lines before a long one", {"a: 1\nbbbbbbbbbbbb"}, "a=1 | !limit", 8},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(readLines(row.chunks, row.limit), row.transcript) << row.what;
    }
}

TEST(EventStreamReader, Events) {
    // Each data line counts with its line feed: 3 + 3 + 2 = 8 bytes passes, while three lines of
    // "12" make 9 and fail although each line fits. The final line feed is not part of the
    // delivered data. A name whose event has no data is discarded and does not carry over to the
    // next event, whereas an empty data line still yields an event.
    const std::vector<Row> rows{
        {"one event", {"event: meta\ndata: x\n\n"}, "[meta]x"},
        {"multi-line data", {"data: a\ndata: b\n\n"}, "[]a\nb"},
        {"data split across chunks with CR LF", {"data: x\r", "\n\r", "\ndata: y\r\n\r\n"}, "[]x | []y"},
        {"the name without the white space around it", {"event:  done \t\ndata: x\n\n"}, "[done]x"},
        {"an event without data is passed over", {"event: a\n\ndata: x\n\n"}, "[]x"},
        {"an event waits for its blank line", {"data: x\n"}, ""},
        {"a comment inside an event", {"data: a\n: keep alive\ndata: b\n\n"}, "[]a\nb"},
        {"an empty data line", {"data:\n\n"}, "[]"},
        {"other fields are passed over", {"id: 1\ndata: x\nretry: 5\n\n"}, "[]x"},
        {"two events in one chunk", {"data: 1\n\ndata: 2\n\n"}, "[]1 | []2"},
        {"data at the limit, each line with its line feed", {"data: 12\ndata: 12\ndata: 1\n\n"}, "[]12\n12\n1", 8},
        {"data over the limit in lines within it", {"data: 12\ndata: 12\ndata: 12\n\n"}, "!limit", 8},
        {"a line over the limit", {"data: 1\n\ndata: 123456789"}, "[]1 | !limit", 8},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(readEvents(row.chunks, row.limit), row.transcript) << row.what;
    }
}

TEST(EventStreamReader, TheLimitIsFourMebibytesOfALine) {
    const QByteArray field = "data: ";
    // The field takes 6 bytes, so 4194298 fill bytes bring the line to exactly 4194304.
    const QByteArray atLimit = field + QByteArray(kEventStreamLineLimit - field.size(), 'x');
    EXPECT_EQ(kEventStreamLineLimit, 4 * 1024 * 1024);
    // Compares lengths only, so a mismatch prints two numbers instead of megabytes of text. The
    // transcript has "data=" where the line had "data: ", one byte less.
    EXPECT_EQ(readLines({atLimit + "\n"}, kEventStreamLineLimit).size(), std::string("data=").size() + atLimit.size() - field.size());
    EXPECT_EQ(readLines({atLimit + "x\n"}, kEventStreamLineLimit), "!limit");
    // The extra byte comes in its own chunk with no line end, so the refusal must come from the
    // running length and not from a finished line.
    EXPECT_EQ(readLines({atLimit, "x"}, kEventStreamLineLimit), "!limit");
}

}  // namespace
}  // namespace verdane
