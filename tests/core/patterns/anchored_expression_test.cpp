/*
 * Checks that anchoredExpression accepts a text only when the pattern covers it from end to end,
 * and that options passed along with the pattern still apply.
 */
#include "core/patterns/anchored_expression.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AnchoredExpression, MatchesTheWholeTextAndNothingBeforeAFinalLineFeed) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // In PCRE a plain $ also matches before a final line feed and would let "12\n" through. Were ^
    // bound to the first branch alone, "07" would match by its leading 0.
    const Case cases[] = {
        {"[0-9]+", "12", true},
        {"[0-9]+", "12\n", false},
        {"[0-9]+", "12\r\n", false},
        {"[0-9]+", "1\n2", false},
        {"[0-9]+", "\n12", false},
        {"[0-9]+", "x12", false},
        // The whole alternation is anchored, not its first and last branch alone.
        {"0|[1-9][0-9]*", "0", true},
        {"0|[1-9][0-9]*", "07", false},
        {"0|[1-9][0-9]*", "70", true},
    };
    for (const Case& c : cases) {
        // Percent-encoding keeps control characters visible in a failure: "12\n" prints as 12%0A.
        EXPECT_EQ(anchoredExpression(QString::fromLatin1(c.pattern)).match(QString::fromLatin1(c.text)).hasMatch(),
                  c.matches)
            << c.pattern << " " << QByteArray(c.text).toPercentEncoding().constData();
    }
    EXPECT_TRUE(anchoredExpression(QStringLiteral("abc"), QRegularExpression::CaseInsensitiveOption)
                    .match(QStringLiteral("ABC"))
                    .hasMatch());
}

}  // namespace
}  // namespace verdane
