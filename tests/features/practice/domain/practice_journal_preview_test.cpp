// The journal card's one-line preview of an entry, as a table.
#include "features/practice/domain/practice_journal_preview.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Repeats the unit, not a single QChar, because a unit here may span several UTF-16 code units, as
// the emoji family does.
QString repeated(const QString& unit, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

TEST(PracticeJournalPreviewTest, TakesTheFirstTextThatIsNotBlank) {
    struct Case {
        const char* name;
        Json entry;
        std::optional<QString> preview;
    };
    // The search order is actions, then commitments, then the note. In the first row all three
    // hold text, yet the trimmed "让座" wins: a title of spaces counts as blank and moves the search
    // to the next action, not to the next list. The null title, the bare 3 and the commitments
    // given as text show that malformed members are passed over without an error.
    const Case cases[] = {
        {"second action's title after a blank one",
         Json{{"actions", Json::array({Json{{"title", "  "}}, Json{{"title", " 让座 "}}})},
              {"commitments", Json::array({Json{{"content", "早睡"}}})},
              {"note", "备注"}},
         QStringLiteral("让座")},
        {"a commitment when no action has a title",
         Json{{"actions", Json::array({Json{{"title", nullptr}}, 3})},
              {"commitments", Json::array({Json{{"content", "早睡"}}})}},
         QStringLiteral("早睡")},
        {"the note when nothing else has text",
         Json{{"actions", Json::array()}, {"commitments", "not a list"}, {"note", "\n 今天很好\t"}},
         QStringLiteral("今天很好")},
        {"nothing at all", Json{{"actions", Json::array()}, {"note", "   "}}, std::nullopt},
        {"no keys", Json::object(), std::nullopt},
        {"a number as text", Json{{"note", 12}}, QStringLiteral("12")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps "no preview" apart from an empty string: an entry with only
        // blank text must give nullopt.
        EXPECT_EQ(practiceJournalPreview(c.entry), c.preview);
    }
}

TEST(PracticeJournalPreviewTest, CountsUserPerceivedCharacters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧");  // one cluster of eight UTF-16 units
    const QString accent = QStringLiteral("e\u0301");      // one cluster of two code points
    struct Case {
        const char* name;
        QString title;
        QString preview;
    };
    // The cut starts at 242, not 241, since 240 characters plus the ellipsis already take 241
    // places, so cutting a text of 241 would save nothing. The emoji and accent rows fail if the
    // count is made in UTF-16 units or code points: 242 accents are 484 code points but 242
    // characters.
    const Case cases[] = {
        {"241 characters stay whole", repeated(QStringLiteral("字"), 241), repeated(QStringLiteral("字"), 241)},
        {"242 characters are cut to 240", repeated(QStringLiteral("字"), 242),
         repeated(QStringLiteral("字"), 240) + QStringLiteral("…")},
        {"241 emoji stay whole", repeated(family, 241), repeated(family, 241)},
        {"242 emoji keep whole clusters", repeated(family, 242), repeated(family, 240) + QStringLiteral("…")},
        {"combined characters count once", repeated(accent, 242), repeated(accent, 240) + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json entry{{"actions", Json::array({Json{{"title", json::toStd(c.title)}}})}};
        EXPECT_EQ(practiceJournalPreview(entry), c.preview);
    }
}

}  // namespace
}  // namespace verdane::test
