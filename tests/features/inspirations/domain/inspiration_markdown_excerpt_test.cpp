// The card excerpt: where the source is cut, when "…" follows, and how each
// markdown construct reads as text with its style.
#include "features/inspirations/domain/inspiration_markdown_excerpt.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Joins whole strings, so a piece of several UTF-16 units, such as a toned emoji, is repeated
// intact. A count of 0 gives an empty string.
QString repeated(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(InspirationMarkdownExcerpt, RendersEachConstruct) {
    struct Case {
        const char* name;
        QString markdown;
        QString text;
    };
    // An ordered list counts on from its first number, so "3. one" and "1. two" read as 3 and 4.
    // The dashes under a table head leave no line of their own, and the quote bar stands once
    // before a quote, not on each of its lines. A marker without its closing half stays as typed.
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"ordered list from 3", QStringLiteral("3. one\n4. two\n5. three"), QStringLiteral("3. one\n4. two\n5. three")},
        {"ordered list numbers follow the start", QStringLiteral("3. one\n1. two"), QStringLiteral("3. one\n4. two")},
        {"bullets", QStringLiteral("- a\n- b"), QStringLiteral("• a\n• b")},
        {"ticked task", QStringLiteral("- [x] done\n- [ ] open"), QStringLiteral("• ☑ done\n• ☐ open")},
        {"table row", QStringLiteral("| a | b |\n|---|---|\n| c | d |"), QStringLiteral("a  ·  b\nc  ·  d")},
        {"quote", QStringLiteral("> quoted\n> more"), QStringLiteral("│ quoted\nmore")},
        {"rule and image", QStringLiteral("![a cat](cat.png)\n\n---"), QStringLiteral("a cat\n―")},
        {"blocks on their own lines", QStringLiteral("# Head\n\npara"), QStringLiteral("Head\npara")},
        {"line break tag", QStringLiteral("a<br>b<BR />c"), QStringLiteral("a\nb\nc")},
        {"a cut bold stays plain", QStringLiteral("**half"), QStringLiteral("**half")},
        {"html is not escaped or hidden", QStringLiteral("a <b>x</b>"), QStringLiteral("a <b>x</b>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inspirationMarkdownExcerpt(c.markdown).plainText(), c.text) << c.name;
    }
}

TEST(InspirationMarkdownExcerpt, CarriesStyles) {
    const InspirationExcerpt excerpt =
        inspirationMarkdownExcerpt(QStringLiteral("**b** *i* ~~s~~ `c` [l](https://x) 你**好的**"));
    // Finds the first run whose whole text matches. A run merged with its neighbour does not
    // match, so the split into runs is checked along with the styles. A miss is recorded as a
    // failure and returns a default run, which lets the remaining checks go on.
    auto runOf = [&](const QString& text) {
        for (const InspirationExcerptRun& run : excerpt.runs) {
            if (run.text == text) {
                return run;
            }
        }
        ADD_FAILURE() << text.toStdString() << " is not a run of its own";
        return InspirationExcerptRun{};
    };
    EXPECT_TRUE(runOf(QStringLiteral("b")).bold);
    EXPECT_TRUE(runOf(QStringLiteral("i")).italic);
    EXPECT_TRUE(runOf(QStringLiteral("s")).struckThrough);
    EXPECT_TRUE(runOf(QStringLiteral("c")).code);
    EXPECT_TRUE(runOf(QStringLiteral("l")).link);
    // The bold begins right after a Chinese character, with no space between them.
    EXPECT_TRUE(runOf(QStringLiteral("好的")).bold);
    // The plain text between the link and the bold, its leading space included, is one run.
    EXPECT_FALSE(runOf(QStringLiteral(" 你")).bold);
    EXPECT_TRUE(inspirationMarkdownExcerpt(QStringLiteral("> q")).runs.at(0).quote);
    // Run 0 is the header cell, which is bold although the source has no bold marker.
    EXPECT_TRUE(inspirationMarkdownExcerpt(QStringLiteral("| h |\n|---|\n| d |")).runs.at(0).bold);

    // The tags and the ampersand in the source are text, so they must arrive escaped. The only
    // real tag expected after them is the <br> that stands for the line break.
    const QString html = inspirationMarkdownExcerpt(QStringLiteral("<i>&</i>\n`x`"))
                             .html({QColor(Qt::gray), QColor(Qt::blue), QColor(Qt::darkGray)});
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;i&gt;&amp;&lt;/i&gt;<br>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("font-family:monospace"))) << html.toStdString();
}

TEST(InspirationMarkdownExcerpt, CutsAtGraphemeClustersAndMarksTheCut) {
    // One visible character made of two code points, or four UTF-16 units. A limit counted in
    // either would cut 320 of them far too early.
    const QString skinTone = QStringLiteral("👍🏽");
    struct Case {
        const char* name;
        QString markdown;
        bool ellipsis;
        QString kept;  // the text before any "…"
    };
    // The limit is 320 clusters. In the last case 318 letters and the opening "**" fill it, so the
    // closing marker is lost and the two asterisks stay as text.
    const Case cases[] = {
        {"320 letters", repeated(QStringLiteral("a"), 320), false, repeated(QStringLiteral("a"), 320)},
        {"321 letters", repeated(QStringLiteral("a"), 321), true, repeated(QStringLiteral("a"), 320)},
        {"320 toned emoji stay whole", repeated(skinTone, 320), false, repeated(skinTone, 320)},
        {"321 toned emoji", repeated(skinTone, 321), true, repeated(skinTone, 320)},
        {"the cut is before the parse", repeated(QStringLiteral("a"), 318) + QStringLiteral("**bold**"), true,
         repeated(QStringLiteral("a"), 318) + QStringLiteral("**")},
    };
    for (const Case& c : cases) {
        const QString text = inspirationMarkdownExcerpt(c.markdown).plainText();
        EXPECT_EQ(text.endsWith(QStringLiteral("…")), c.ellipsis) << c.name;
        // The ellipsis is a single UTF-16 unit, so chopping one leaves the kept text.
        EXPECT_EQ(c.ellipsis ? text.chopped(1) : text, c.kept) << c.name;
    }
}

}  // namespace
}  // namespace verdane
