#include "features/tavix/infrastructure/tavix_timeline_page.h"

#include "core/error/platform_errors.h"
#include "core/json/json_text_reader.h"
#include "core/network/api/service_envelope.h"
#include "features/tavix/domain/tavix_envelope.h"
#include "features/tavix/domain/tavix_json_readers.h"

#include <array>

namespace verdane {
namespace {

using json_text::Byte;

constexpr std::array<std::string_view, 4> kRecordKeys = {"recordId", "checkinId", "checkinName", "submittedAt"};

// One record by the record reader's rules; `value(key)` is the record's value
// under a key, null when it has none.
template <typename Value>
TavixTimelineEntry timelineEntry(const Value& value) {
    return {tavix_json::string(value("recordId")), tavix_json::integer(value("checkinId")),
            tavix_json::string(value("checkinName")), tavix_json::dateTimeMilliseconds(value("submittedAt"))};
}

// Where a member's value lies in the text; the last of a repeated key wins,
// as in the decoded document.
struct TextSpan {
    const Byte* begin = nullptr;
    const Byte* end = nullptr;
};

// The members of the object at `at` under the keys of `wanted`, or false when
// the text walk leaves the object to the full reader (an escaped key).
template <std::size_t N>
bool memberSpans(const Byte* at, const Byte* end, const std::array<std::string_view, N>& wanted,
                 std::array<TextSpan, N>& spans) {
    return json_text::objectMembers(at, end, [&](std::string_view key, const Byte* value) -> const Byte* {
               if (key.find('\\') != std::string_view::npos) {
                   return nullptr;
               }
               const Byte* valueEnd = json_text::valueEnd(value, end);
               for (std::size_t index = 0; index < N; ++index) {
                   if (key == wanted[index]) {
                       spans[index] = {value, valueEnd};
                   }
               }
               return valueEnd;
           }) != nullptr;
}

// The scalar a span holds as the full reader gives it; null for a missing span.
std::optional<Json> spanValue(const TextSpan& span) {
    return span.begin == nullptr ? std::optional<Json>(Json()) : json_text::valueOf(span.begin, span.end);
}

// The page in a successful answer's text; nothing where the walk leaves the
// verdict to the full reader.
std::optional<TavixTimelinePage> pageFromText(std::string_view text) {
    const Byte* end = json_text::bytesOf(text) + text.size();
    const Byte* at = json_text::skipSpace(json_text::bytesOf(text), end);
    std::array<TextSpan, 1> data;
    if (at == end || *at != '{' || !memberSpans(at, end, std::array<std::string_view, 1>{"data"}, data)) {
        return std::nullopt;
    }
    TavixTimelinePage page;
    // Data that is no object reads as an empty one.
    if (data[0].begin == nullptr || *data[0].begin != '{') {
        return page;
    }
    std::array<TextSpan, 3> members;
    if (!memberSpans(data[0].begin, data[0].end, std::array<std::string_view, 3>{"content", "totalPages", "last"},
                     members)) {
        return std::nullopt;
    }
    const std::optional<Json> totalPages = spanValue(members[1]);
    const std::optional<Json> last = spanValue(members[2]);
    if (!totalPages || !last) {
        return std::nullopt;
    }
    if (const TextSpan content = members[0]; content.begin != nullptr && *content.begin == '[') {
        json_text::ObjectFields fields(kRecordKeys);
        const Byte* past = json_text::arrayElements(content.begin, content.end, [&](const Byte* element) -> const Byte* {
            const Byte* elementEnd = fields.read(element, content.end);
            if (elementEnd != nullptr) {
                page.content.append(timelineEntry([&fields](std::string_view key) -> const Json& { return fields.value(key); }));
            }
            return elementEnd;
        });
        if (past == nullptr) {
            return std::nullopt;
        }
    }
    page.totalPages = tavix_json::integer(*totalPages);
    page.last = tavix_json::boolean(*last, true);
    return page;
}

}  // namespace

TavixTimelinePage tavixTimelinePage(const Json& body) {
    const Json& object = tavix_json::map(tavix_envelope::checkedData(body));
    TavixTimelinePage page;
    const Json& content = tavix_json::at(object, "content");
    if (content.is_array()) {
        page.content.reserve(qsizetype(content.size()));
        for (const Json& record : content) {
            page.content.append(
                timelineEntry([&record](std::string_view key) -> const Json& { return tavix_json::at(record, key); }));
        }
    }
    page.totalPages = tavix_json::integer(tavix_json::at(object, "totalPages"));
    page.last = tavix_json::boolean(tavix_json::at(object, "last"), true);
    return page;
}

// A successful envelope came decoded without its data (see
// HttpRequestOptions::skipSucceededData); any other answer came whole.
TavixTimelinePage tavixTimelinePage(const Json& body, std::string_view text) {
    if (!service_envelope::succeeded(body)) {
        return tavixTimelinePage(body);
    }
    // The whole document's decoding refuses what nests deeper than it reads.
    if (!json::nestedAtMost(text, json::kMaxJsonDepth)) {
        throw FormatException(QStringLiteral("The response body is not valid JSON."));
    }
    if (std::optional<TavixTimelinePage> page = pageFromText(text)) {
        return std::move(*page);
    }
    return tavixTimelinePage(json::parse(text).value_or(Json()));
}

}  // namespace verdane
