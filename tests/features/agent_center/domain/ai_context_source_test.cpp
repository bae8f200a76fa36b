// A context record as the options list it: its id, title and preview from a
// full, a bare and a mistyped record, written back unchanged, and anything but
// an object refused.
#include "features/agent_center/domain/entities/ai_context_source.h"

#include "core/error/data_format_exception.h"
#include "core/json/json_text.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// id() gives the text to show and idValue() the JSON value as it came, so a numeric id 12 reads as
// "12" but keeps its type.
TEST(AiContextSourceTest, ARecordReadsItsIdTitleAndPreview) {
    struct Case {
        const char* name;
        Json record;
        QString id;
        Json idValue;
        QString title;
        QString preview;
    };
    // With no id at all, the id is the text form of JSON null, not an empty text. A null preview,
    // in contrast, reads as empty.
    const std::vector<Case> cases{
        {"full", Json{{"id", "i7"}, {"title", "Morning walk"}, {"preview", "**Calm**"}, {"extra", {1, 2}}},
         QStringLiteral("i7"), Json("i7"), QStringLiteral("Morning walk"), QStringLiteral("**Calm**")},
        {"minimal", Json::object(), json::textForm(Json()), Json(), QString(), QString()},
        {"mistyped", Json{{"id", 12}, {"title", 3}, {"preview", Json()}}, QStringLiteral("12"), Json(12),
         QStringLiteral("3"), QString()},
    };
    for (const Case& c : cases) {
        const AiContextSource source = AiContextSource::fromJson(c.record);
        EXPECT_EQ(source.id(), c.id) << c.name;
        EXPECT_EQ(source.idValue(), c.idValue) << c.name;
        EXPECT_EQ(source.title(), c.title) << c.name;
        EXPECT_EQ(source.preview(), c.preview) << c.name;
        // Comparing the dumps shows that fields the class does not read, like extra, survive, and
        // that 3 as a title is not written back as "3".
        EXPECT_EQ(json::dump(source.toJson()), json::dump(c.record)) << c.name << ": written back unchanged";
    }
    EXPECT_NE(AiContextSource::fromJson(Json{{"id", 1}}).idValue(), AiContextSource::fromJson(Json{{"id", "1"}}).idValue())
        << "the same text form, two records";
}

// An array is refused even when it holds an object, so a wrapped record is not unwrapped.
TEST(AiContextSourceTest, AnythingButAnObjectIsRefused) {
    for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
        EXPECT_THROW(AiContextSource::fromJson(malformed), DataFormatException) << malformed.dump();
    }
}

}  // namespace
}  // namespace verdane
