// The app's inline markdown syntaxes on their own, as excerpt and read-aloud
// code uses them, and as the markdown body renders them.
#include "core/theme/app_theme.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using markdown_internal::CjkStrongSyntax;
using markdown_internal::DocumentLineBreakSyntax;

// The length counts the source characters used up, asterisks included, while children is the
// inside alone, still unparsed: "**甲**" has length 5 and children "甲".
std::optional<AppMarkdownInlineMatch> strong(qsizetype length, const QString& children) {
    return AppMarkdownInlineMatch{length, {QStringLiteral("strong"), children}};
}

// The children stay empty because a break holds no text; the length spans the whole tag, so "<br
// />" counts 6.
std::optional<AppMarkdownInlineMatch> lineBreak(qsizetype length) {
    return AppMarkdownInlineMatch{length, {QStringLiteral("br"), {}}};
}

// Used for failure messages only; the comparison itself is made on the match values.
std::string describe(const std::optional<AppMarkdownInlineMatch>& match) {
    if (!match)
        return "no match";
    return match->element.tag.toStdString() + " of " + std::to_string(match->length) +
           " chars: " + match->element.children.toStdString();
}

// The position is an index into text where the match has to begin, and an empty expected means
// that the syntax must decline there.
struct MatchCase {
    const char* why;
    QString text;
    qsizetype position;
    std::optional<AppMarkdownInlineMatch> expected;
};

void expectMatches(const AppMarkdownInlineSyntax& syntax, const std::vector<MatchCase>& cases) {
    for (const auto& [why, text, position, expected] : cases) {
        // Comparing the whole optional checks tag, length and children at once, and also that a
        // match is absent where none is expected. EXPECT lets the remaining cases run after a
        // failure.
        const auto actual = syntax.tryMatch(text, position);
        EXPECT_EQ(actual, expected) << why << ": " << describe(actual) << " instead of " << describe(expected);
    }
}

TEST(AppMarkdownInlineSyntaxesTest, TwoSyntaxesInOrderEachWithItsPattern) {
    const auto syntaxes = appMarkdownInlineSyntaxes();
    // The indexing below needs both entries, so a wrong size has to end the test here.
    ASSERT_EQ(syntaxes.size(), 2u);
    // The cast gives null if another syntax stands in this place, so together with the checks
    // below it fixes the order: bold runs first, line breaks second.
    const auto* cjk = dynamic_cast<const CjkStrongSyntax*>(syntaxes[0].get());
    const auto* br = dynamic_cast<const DocumentLineBreakSyntax*>(syntaxes[1].get());
    ASSERT_NE(cjk, nullptr);
    ASSERT_NE(br, nullptr);
    // 42 is the code of the asterisk, the character that opens a bold run.
    EXPECT_EQ(cjk->startCharacter(), QChar(42));
    // The line-break syntax names no start character, although each form it accepts below begins
    // with "<".
    EXPECT_FALSE(br->startCharacter().has_value());
    EXPECT_TRUE(cjk->pattern().patternOptions().testFlag(QRegularExpression::MultilineOption));
    EXPECT_FALSE(cjk->pattern().patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
    // Needed for "<BR>" and "<Br  />", which have to match like the lower-case tag.
    EXPECT_TRUE(br->pattern().patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
    // A new list on every call.
    EXPECT_NE(appMarkdownInlineSyntaxes()[0].get(), syntaxes[0].get());
}

TEST(AppMarkdownInlineSyntaxesTest, CjkStrongTakesOnlyBoldRunsHoldingCjkText) {
    // Lengths count the source as written: at position 2, "**重点，**" is 2 + 3 + 2 = 7, and the
    // trimmed run still counts its two spaces, 2 + 4 + 2 = 8. The range cases come in pairs around
    // the limits: U+9FFF and U+F900 count as CJK, U+2E7F and U+FB00 do not. The run of three
    // asterisks is tried at 0 and at 1, because from 1 it looks like a plain opener unless the
    // character before the position is examined too.
    expectMatches(CjkStrongSyntax(),
                  {
                      {"Chinese ending in a full-width comma, followed by Chinese",
                       QStringLiteral("前文**重点，**后文"), 2, strong(7, QStringLiteral("重点，"))},
                      {"the inside is trimmed", QStringLiteral("** 中文 **"), 0, strong(8, QStringLiteral("中文"))},
                      {"links and emphasis inside stay markdown", QStringLiteral("**[链接](https://e.com)_斜_，**这里"),
                       0, strong(27, QStringLiteral("[链接](https://e.com)_斜_，"))},
                      {"the shortest run", QStringLiteral("**甲** and **乙**"), 0, strong(5, QStringLiteral("甲"))},
                      {"a line-break tag inside is kept for the second parse", QStringLiteral("**中<br>文**"), 0,
                       strong(10, QStringLiteral("中<br>文"))},
                      {"first of the compatibility ideographs", QStringLiteral("**\uF900**"), 0,
                       strong(5, QStringLiteral("\uF900"))},
                      {"last of the radicals to ideographs range", QStringLiteral("**a\u9FFF**"), 0,
                       strong(6, QStringLiteral("a\u9FFF"))},
                      {"not at an asterisk", QStringLiteral("前文**重点，**后文"), 0, std::nullopt},
                      {"anchored at the position", QStringLiteral("x**中文**"), 0, std::nullopt},
                      {"no CJK: left to the standard rules", QStringLiteral("a **bold, **b"), 2, std::nullopt},
                      {"just below the ranges", QStringLiteral("**\u2E7F**"), 0, std::nullopt},
                      {"just above the ranges", QStringLiteral("**\uFB00**"), 0, std::nullopt},
                      {"opened by three asterisks", QStringLiteral("***重点，**后文"), 0, std::nullopt},
                      {"inside a run of asterisks", QStringLiteral("***重点，**后文"), 1, std::nullopt},
                      {"closed by three asterisks", QStringLiteral("**重点***"), 0, std::nullopt},
                      {"a line feed inside", QStringLiteral("**重\n点**"), 0, std::nullopt},
                      {"a backtick inside", QStringLiteral("**重`点**"), 0, std::nullopt},
                      {"a backslash inside", QStringLiteral("**重\\点**"), 0, std::nullopt},
                      {"nothing inside", QStringLiteral("****"), 0, std::nullopt},
                      {"unclosed", QStringLiteral("**中文"), 0, std::nullopt},
                      {"past the end", QStringLiteral("**中文**"), 8, std::nullopt},
                  });
}

TEST(AppMarkdownInlineSyntaxesTest, LineBreakTagInEveryForm) {
    // Space, even a line end, may stand before the slash but not before the name, and the closing
    // ">" is required. The tag in the middle of a text matches at 2 and not at 0, so the syntax
    // does not search ahead.
    expectMatches(DocumentLineBreakSyntax(),
                  {
                      {"lower case", QStringLiteral("<br>"), 0, lineBreak(4)},
                      {"upper case", QStringLiteral("<BR>"), 0, lineBreak(4)},
                      {"closing slash", QStringLiteral("<br/>"), 0, lineBreak(5)},
                      {"space and slash", QStringLiteral("<br />"), 0, lineBreak(6)},
                      {"mixed case, spaces", QStringLiteral("<Br  />"), 0, lineBreak(7)},
                      {"a line end before the slash", QStringLiteral("<br\n/>"), 0, lineBreak(6)},
                      {"at its position", QStringLiteral("第一<br>第二"), 2, lineBreak(4)},
                      {"not at its position", QStringLiteral("第一<br>第二"), 0, std::nullopt},
                      {"another tag", QStringLiteral("<bra>"), 0, std::nullopt},
                      {"space before the name", QStringLiteral("< br>"), 0, std::nullopt},
                      {"unclosed", QStringLiteral("<br"), 0, std::nullopt},
                  });
}

// A rendered body's document.
struct Rendered {
    QWidget window;
    // Owned by the window, its parent, which deletes it; the pointer is good only while this
    // object lives.
    AppMarkdownBody* body;
    explicit Rendered(const QString& markdown) {
        // The theme goes on the window before the body is built, so the body finds it while
        // rendering its content.
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::classicLight));
        body = new AppMarkdownBody({.content = markdown}, &window);
    }
    // The shown text, blocks on lines of their own and line breaks kept.
    QString text() const {
        QStringList blocks;
        // QTextBlock::text() keeps a break inside a block as U+2028, while separate blocks are
        // joined by a line feed. Two paragraphs thus read "one\ntwo" with a line feed, and a
        // single line break reads the same with U+2028 between the words.
        for (QTextBlock block = body->document()->begin(); block.isValid(); block = block.next())
            blocks << block.text();
        return blocks.join(QLatin1Char('\n'));
    }
    bool boldAt(const QString& needle) const {
        const QTextCursor found = body->document()->find(needle);
        if (found.isNull()) {
            // Returning false alone would satisfy the cases that expect text not to be bold, so
            // missing text is recorded as a failure as well.
            ADD_FAILURE() << needle.toStdString() << " not in " << text().toStdString();
            return false;
        }
        QTextCursor at(body->document());
        // charFormat() reports the character before the cursor, so one past the start of the match
        // reads its first character.
        at.setPosition(found.selectionStart() + 1);
        // Heavier weights count as bold too, so a theme may use more than QFont::Bold.
        return at.charFormat().fontWeight() >= QFont::Bold;
    }
};

TEST(AppMarkdownInlineRenderTest, BoldRunsRenderBoldOutsideCodeOnly) {
    // The last two cases share the same four-space indent. After a plain paragraph it makes a code
    // block, where the asterisks stay; under a list item it continues the item as a paragraph, so
    // the run turns bold. In the escaped case the backslash takes away the first asterisk, and
    // both pairs remain as text.
    const struct {
        const char* why;
        QString markdown;
        QString needle;
        bool bold;
        QString shown;  // text the document must hold
    } cases[] = {
        {"full-width comma then more text", QStringLiteral("前文**重点，**后文"), QStringLiteral("重点"), true,
         QStringLiteral("前文重点，后文")},
        {"the text after the run", QStringLiteral("前文**重点，**后文"), QStringLiteral("后文"), false, {}},
        {"a link inside the run", QStringLiteral("看**[链接](https://example.com)，**这里"), QStringLiteral("链接"),
         true, QStringLiteral("看链接，这里")},
        {"Latin text keeps the standard rules", QStringLiteral("plain **bold** text"), QStringLiteral("bold"), true,
         QStringLiteral("plain bold text")},
        {"an escaped opener", QStringLiteral("\\**中文，**后"), QStringLiteral("中文"), false,
         QStringLiteral("**中文，**后")},
        {"inside a code span", QStringLiteral("`**中文，**`x"), QStringLiteral("中文"), false,
         QStringLiteral("**中文，**")},
        {"inside a fenced block", QStringLiteral("```\n**中文，**x\n```"), QStringLiteral("中文"), false,
         QStringLiteral("**中文，**x")},
        {"inside an indented block", QStringLiteral("text\n\n    **中文，**x"), QStringLiteral("中文"), false,
         QStringLiteral("**中文，**x")},
        {"a list item's indented paragraph", QStringLiteral("- item\n\n    **中文，**x"), QStringLiteral("中文"), true,
         QStringLiteral("中文，x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Rendered r(c.markdown);
        EXPECT_EQ(r.boldAt(c.needle), c.bold);
        // An empty shown means that the case only looks at the weight; the text of the same
        // markdown is checked by the case before it.
        if (!c.shown.isEmpty())
            EXPECT_TRUE(r.text().contains(c.shown)) << r.text().toStdString();
    }
}

TEST(AppMarkdownInlineRenderTest, LineBreaksAndTextTheBodyMustKeep) {
    // U+2028 is what Qt stores for a line break inside a block, as opposed to the start of a new
    // block.
    const QChar separator(QChar::LineSeparator);
    // The zero-width space and the private-use characters have to come through unchanged even
    // beside a bold run, so rendering must not drop them or take them for marks of its own.
    const struct {
        const char* why;
        QString markdown;
        QString shown;
    } cases[] = {
        {"a line-break tag", QStringLiteral("第一<BR />第二"),
         QStringLiteral("第一") + separator + QStringLiteral("第二")},
        {"a tag inside a bold run", QStringLiteral("**第一<br>第二，**后"),
         QStringLiteral("第一") + separator + QStringLiteral("第二，后")},
        {"a tag in a code span stays text", QStringLiteral("`a<br>b`"), QStringLiteral("a<br>b")},
        {"a single line break", QStringLiteral("one\ntwo"), QStringLiteral("one") + separator + QStringLiteral("two")},
        {"a backslash hard break", QStringLiteral("one\\\ntwo"),
         QStringLiteral("one") + separator + QStringLiteral("two")},
        {"a blank line still parts paragraphs", QStringLiteral("one\n\ntwo"), QStringLiteral("one\ntwo")},
        {"a zero-width space", QStringLiteral("a\u200Bb **中文，**后"), QStringLiteral("a\u200Bb 中文，后")},
        {"private-use characters next to a bold run", QStringLiteral("\uE000\uE001**中文，**\uE002"),
         QStringLiteral("\uE000\uE001中文，\uE002")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh window and body for each case, so no earlier content can affect the text that is
        // read.
        const Rendered r(c.markdown);
        // A line break may also start a new block: either shows a new line.
        EXPECT_EQ(r.text().replace(separator, QLatin1Char('\n')),
                  QString(c.shown).replace(separator, QLatin1Char('\n')));
    }
}

// Link addresses and titles are the author's: the extra syntaxes leave them as
// written, while the link's own text still takes them.
TEST(AppMarkdownInlineRenderTest, LinkAddressesAndTitlesStayAsWritten) {
    // In the last case the address has balanced parentheses of its own, so it runs on past "(x)"
    // to the final one, and the asterisks after "(x)" still belong to it. The bold run behind the
    // link is ordinary text again and loses its asterisks.
    const struct {
        QString markdown, text, href, title;
    } cases[] = {
        {QStringLiteral("[**中文，**说明](https://a.example/**中文**/x)"), QStringLiteral("中文，说明"),
         QStringLiteral("https://a.example/**中文**/x"), QString()},
        {QStringLiteral("[a](https://a.example/p<br>q \"**标题**<br>\")"), QStringLiteral("a"),
         QStringLiteral("https://a.example/p<br>q"), QStringLiteral("**标题**<br>")},
        {QStringLiteral("[a](https://a.example/(x)/**中文**) **中文，**后"), QStringLiteral("a 中文，后"),
         QStringLiteral("https://a.example/(x)/**中文**"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown.toStdString());
        const Rendered r(c.markdown);
        EXPECT_EQ(r.text(), c.text);
        QTextCursor at(r.body->document());
        // Reads the first character of the document, which lies inside the link in all three
        // cases.
        at.setPosition(1);
        EXPECT_EQ(at.charFormat().anchorHref(), c.href);
        // Qt keeps a link's title as the tool tip of its text. The cases without a title expect an
        // empty string, which also shows that nothing from the address ended up there.
        EXPECT_EQ(at.charFormat().toolTip(), c.title);
    }
    // Bold after such a link is still found.
    EXPECT_TRUE(
        Rendered(QStringLiteral("[a](https://a.example/(x)/**中文**) **中文，**后")).boldAt(QStringLiteral("中文，")));
}

}  // namespace
}  // namespace verdane
