// The formatting buttons of the editor on a text and its selection.
#include "features/inspirations/domain/inspiration_markdown_format.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Offsets going in refer to the old text and those coming out to the new one. A wrap moves both
// ends by one marker length, so 1 to 2 with "**" becomes 3 to 4. A line prefix leaves a bare
// cursor at the old end plus all prefixes added: 9 with two "- " prefixes becomes 13.
TEST(InspirationMarkdownFormat, PrefixesTouchedLinesAndWrapsTheSelection) {
    using Kind = InspirationFormatKind;
    struct Case {
        const char* name;
        QString text;
        int start, end;
        QString marker;
        Kind kind;
        QString result;
        int resultStart, resultEnd;
    };
    // A selection ending just after a line break does not touch the empty line behind it, so
    // "x\ny\n" gets two bullets, not three. Offsets of -1 or a start beyond the end are not
    // swapped or clamped one by one: both count as a cursor at the end of the text.
    const Case cases[] = {
        {"a heading from a cursor inside a line", "abc", 1, 1, "## ", Kind::linePrefix, "## abc", 4, 4},
        {"bold around the selection, which stays selected", "abc", 1, 2, "**", Kind::wrap, "a**b**c", 3, 4},
        {"bullets on every selected line, the last break kept", "x\ny\n", 0, 4, "- ", Kind::linePrefix,
         "- x\n- y\n", 8, 8},
        {"only the lines the selection touches", "one\ntwo\nthree", 5, 9, "- ", Kind::linePrefix,
         "one\n- two\n- three", 13, 13},
        {"italic with nothing selected puts the cursor between the markers", "ab", 2, 2, "*", Kind::wrap, "ab**", 3,
         3},
        {"no valid selection works at the end of the text", "ab\ncd", -1, -1, "## ", Kind::linePrefix, "ab\n## cd",
         8, 8},
        {"a reversed selection too", "ab", 2, 1, "**", Kind::wrap, "ab****", 4, 4},
        {"an empty text", "", 0, 0, "- ", Kind::linePrefix, "- ", 2, 2},
        {"a cursor right after a line break starts on the new line", "a\nb", 2, 2, "## ", Kind::linePrefix,
         "a\n## b", 5, 5},
    };
    for (const Case& c : cases) {
        const InspirationFormatted formatted = inspirationFormatMarkdown(c.text, c.start, c.end, c.marker, c.kind);
        EXPECT_EQ(formatted.text, c.result) << c.name;
        EXPECT_EQ(formatted.selectionStart, c.resultStart) << c.name;
        EXPECT_EQ(formatted.selectionEnd, c.resultEnd) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
