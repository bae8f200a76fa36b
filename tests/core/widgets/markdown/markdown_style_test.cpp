// Which values of the markdown style sheet come from the base, from the
// caller's paragraph style and from the preset.
#include "core/widgets/markdown/app_markdown_style.h"
#include "core/theme/app_theme.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "tests/core/widgets/markdown/markdown_tables.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Unlike each other, so a comparison shows whether a colour came from the caller's paragraph or
// from the base's heading.
const QColor paragraphColour(0xFF, 0x33, 0x66);
const QColor headingColour(0x11, 0x88, 0x22);

// Carries a preset's theme on a bare widget, since the style functions look the theme up through a
// widget. The theme is applied in the constructor, before scheme() can dereference what
// AppTheme::of finds; tests keep the object alive while they hold the returned reference.
struct Themed {
    QWidget widget;
    explicit Themed(AppThemePreset preset) { AppTheme::apply(&widget, AppThemeFactory::build(preset)); }
    const AppColorScheme& scheme() const { return AppTheme::of(&widget)->scheme; }
};

// A base whose values can be told apart from anything the presets set.
AppMarkdownStyleSheet markedBase(const QWidget* context) {
    AppMarkdownStyleSheet base = AppMarkdownStyleSheet::fromTheme(context);
    // Only the first heading is marked. The second stays as the theme made it, so a later test can
    // compare a style with a colour of its own to one that falls back to the text colour.
    base.headings[0].color = headingColour;
    base.code.fontFamily = QStringLiteral("Courier");
    base.code.color = QColor(0x22, 0x22, 0xAA);
    base.table.cellPaddingH = 3;
    base.table.border = QColor(0x99, 0x00, 0x99);
    base.codeblockBox.radius = 5;
    return base;
}

AppMarkdownTextStyle colouredParagraph(const QWidget* context) {
    // The line height 1.65 is checked again as a literal in the recolouring test, so the two must
    // change together.
    AppMarkdownTextStyle style = appMarkdownTextStyle(context, AppTextStyle::bodyMedium, 1.65);
    style.color = paragraphColour;
    return style;
}

// The pointers lead into the given sheet, so it must outlive the result; do not pass a temporary.
// A text style added to the sheet is checked for its colour only once it is listed here.
std::vector<const AppMarkdownTextStyle*> textStyles(const AppMarkdownStyleSheet& sheet) {
    std::vector<const AppMarkdownTextStyle*> styles{
        &sheet.p,   &sheet.code,       &sheet.a,          &sheet.em,        &sheet.strong,
        &sheet.del, &sheet.blockquote, &sheet.listBullet, &sheet.tableHead, &sheet.tableBody};
    for (const AppMarkdownTextStyle& heading : sheet.headings)
        styles.push_back(&heading);
    return styles;
}

TEST(AppMarkdownStyleSheetTest, ClassicLightChangesOnlyTheParagraphAndQuotes) {
    const Themed classic(AppThemePreset::classicLight);
    const AppMarkdownStyleSheet base = markedBase(&classic.widget);
    const AppMarkdownTextStyle paragraph = colouredParagraph(&classic.widget);
    // Runs once with a caller's paragraph and once without; in the second run value_or falls back
    // to the base's paragraph.
    for (const auto& given : {std::optional<AppMarkdownTextStyle>(paragraph), std::optional<AppMarkdownTextStyle>()}) {
        AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(&classic.widget, base, given);
        EXPECT_EQ(sheet.p, given.value_or(base.p));
        const QColor primary = classic.scheme().primary;
        EXPECT_EQ(sheet.blockquoteBox.paddingH, 14);
        EXPECT_EQ(sheet.blockquoteBox.paddingV, 12);
        EXPECT_EQ(sheet.blockquoteBox.fill, withAlpha(primary, 0.06));
        EXPECT_EQ(sheet.blockquoteBox.leftBorder, withAlpha(primary, 0.35));
        EXPECT_EQ(sheet.blockquoteBox.leftBorderWidth, 3);
        // A QColor that was never set is invalid, so this says that the quote has a left border
        // but no frame in this preset.
        EXPECT_FALSE(sheet.blockquoteBox.frame.isValid());
        // Putting the base's paragraph and quote back leaves a sheet that must equal the base as a
        // whole, so a change to some other compared value shows up without being listed here.
        sheet.p = base.p;
        sheet.blockquoteBox = base.blockquoteBox;
        EXPECT_EQ(sheet, base) << "a value other than the paragraph and quote changed";
    }
    // Without a base, the renderer's own.
    EXPECT_EQ(appMarkdownStyleSheet(&classic.widget).codeblockBox,
              AppMarkdownStyleSheet::fromTheme(&classic.widget).codeblockBox);
}

TEST(AppMarkdownStyleSheetTest, OtherPresetsRecolourEveryTextStyleFromTheParagraph) {
    for (AppThemePreset preset :
         {AppThemePreset::classicDark, AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark}) {
        SCOPED_TRACE(storageValue(preset).toStdString());
        const Themed themed(preset);
        const AppColorScheme& s = themed.scheme();
        const AppMarkdownStyleSheet base = markedBase(&themed.widget);
        const AppMarkdownStyleSheet sheet =
            appMarkdownStyleSheet(&themed.widget, base, colouredParagraph(&themed.widget));
        // This covers the first heading and the code style too, which markedBase gave colours of
        // their own: a paragraph colour from the caller wins over them.
        for (const AppMarkdownTextStyle* style : textStyles(sheet))
            EXPECT_EQ(style->color, paragraphColour);
        EXPECT_EQ(sheet.a.decorationColor, paragraphColour);
        // The checkbox stands apart from the text styles and takes the scheme's primary colour
        // even when the caller colours the paragraph.
        EXPECT_EQ(sheet.checkbox.color, s.primary);
        EXPECT_EQ(sheet.p.font, colouredParagraph(&themed.widget).font);
        EXPECT_EQ(sheet.p.lineHeight, 1.65);
        // Recolouring replaces the colour alone; the font family marked in the base survives it.
        EXPECT_EQ(sheet.code.fontFamily, QStringLiteral("Courier"));
        // Values the preset does not set stay the base's.
        EXPECT_EQ(sheet.table.cellPaddingH, 3);
        // The counterpart to the padding above: the border was marked in the base as well, but
        // these presets set it, so the mark is gone.
        EXPECT_EQ(sheet.table.border, s.outlineVariant);

        // Without a paragraph colour each style keeps its own, else the text colour.
        const AppMarkdownStyleSheet plain = appMarkdownStyleSheet(&themed.widget, base);
        EXPECT_EQ(plain.headings[0].color, headingColour);
        EXPECT_EQ(plain.code.color, base.code.color);
        // No mark was put on this heading, so it shows the fallback to the scheme's text colour,
        // next to the first heading that keeps its own.
        EXPECT_EQ(plain.headings[1].color, s.onSurface);
        EXPECT_EQ(plain.p.color, s.onSurface);
        EXPECT_EQ(plain.a.color, s.primary);
        EXPECT_EQ(plain.a.decorationColor, s.primary);
        AppMarkdownStyleSheet tintedBase = base;
        // A paragraph colour can also arrive through the base with no paragraph argument. It then
        // replaces onSurface as the fallback, which strong shows because it has no colour of its
        // own.
        tintedBase.p.color = paragraphColour;
        EXPECT_EQ(appMarkdownStyleSheet(&themed.widget, tintedBase).strong.color, paragraphColour)
            << "the base paragraph colour is the text colour";
        // Without a base the family is the renderer's monospace, which confirms that Courier above
        // came from the marked base.
        EXPECT_EQ(appMarkdownStyleSheet(&themed.widget).code.fontFamily, QStringLiteral("monospace"));
    }
}

TEST(AppMarkdownStyleSheetTest, BlockFillsAndFramesFollowTheFamilyAndBrightness) {
    // blockAlpha and codeAlpha are read only where liquid is true, so the zeros for classicDark
    // are never used; cellAlpha applies to every row. classicLight is left out because its quote
    // box follows other rules, checked in the first test.
    const struct {
        AppThemePreset preset;
        bool liquid;
        double blockAlpha, codeAlpha, cellAlpha;
    } cases[] = {
        {AppThemePreset::classicDark, false, 0, 0, 0.045},
        {AppThemePreset::liquidGlassLight, true, 0.06, 0.052, 0.025},
        {AppThemePreset::liquidGlassDark, true, 0.105, 0.095, 0.045},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(storageValue(c.preset).toStdString());
        const Themed themed(c.preset);
        const AppColorScheme& s = themed.scheme();
        const AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(&themed.widget, markedBase(&themed.widget));
        // The liquid presets tint with a translucent text colour, for example onSurface at 0.06
        // for quotes in the light one, while classicDark takes a surface colour from its scheme.
        const QColor blockFill = c.liquid ? withAlpha(s.onSurface, c.blockAlpha) : s.surfaceContainerHigh;
        const QColor codeFill = c.liquid ? withAlpha(s.onSurface, c.codeAlpha) : s.surfaceContainerHighest;
        const QColor frame = c.liquid ? appThemeLiquidContentCardBorder(&themed.widget) : s.outlineVariant;
        EXPECT_EQ(sheet.blockquoteBox.fill, blockFill);
        EXPECT_EQ(sheet.blockquoteBox.frame, frame);
        EXPECT_EQ(sheet.blockquoteBox.radius, 14);
        EXPECT_TRUE(sheet.blockquoteBox.continuousCorners);
        EXPECT_EQ(std::pair(sheet.blockquoteBox.paddingH, sheet.blockquoteBox.paddingV), std::pair(14.0, 12.0));
        // The coloured bar at the left belongs to classicLight; here the frame marks the quote
        // instead.
        EXPECT_FALSE(sheet.blockquoteBox.leftBorder.isValid());
        EXPECT_EQ(sheet.codeblockBox.fill, codeFill);
        // Inline code shares the fill of code blocks, so both must change together.
        EXPECT_EQ(sheet.code.background, codeFill);
        EXPECT_EQ(sheet.codeblockBox.frame, frame);
        // markedBase set this radius to 5, so 12 can only have come from the preset.
        EXPECT_EQ(sheet.codeblockBox.radius, 12);
        EXPECT_EQ(std::pair(sheet.codeblockBox.paddingH, sheet.codeblockBox.paddingV), std::pair(12.0, 12.0));
        EXPECT_EQ(sheet.table.cellFill, withAlpha(s.onSurface, c.cellAlpha));
        EXPECT_EQ(sheet.table.borderWidth, 1);
        EXPECT_EQ(sheet.horizontalRule, s.outlineVariant);
    }
}

// An invalid colour comes back in two cases: the text is not found, which also records a failure,
// or its format sets no foreground.
QColor colourAt(const QTextDocument& doc, const QString& needle) {
    const QTextCursor found = doc.find(needle);
    if (found.isNull()) {
        ADD_FAILURE() << needle.toStdString();
        return {};
    }
    // QTextCursor takes a non-const document. The cast is sound here because the cursor is only
    // moved and read, never used to edit.
    QTextCursor at(&const_cast<QTextDocument&>(doc));
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start of the match. For a match at 8 it stands at 9 and reads character 8; at 8 it would
    // read the text before the match.
    at.setPosition(found.selectionStart() + 1);
    const QTextCharFormat format = at.charFormat();
    // An unset foreground would otherwise read as black, the colour of a default brush, and could
    // pass for a real one.
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
}

TEST(AppMarkdownStyleSheetTest, RenderedDocumentTakesTheSheetsColours) {
    const QString content = QStringLiteral(
        "# Heading\n\nplain **strong** `code` ~~gone~~ [link](https://a.b)\n\n> quoted\n\n| head |\n|---|\n| cell |\n");
    const QString samples[] = {QStringLiteral("Heading"), QStringLiteral("plain"), QStringLiteral("strong"),
                               QStringLiteral("code"),    QStringLiteral("gone"),  QStringLiteral("link"),
                               QStringLiteral("quoted"),  QStringLiteral("head"),  QStringLiteral("cell")};
    for (AppThemePreset preset :
         {AppThemePreset::classicLight, AppThemePreset::classicDark, AppThemePreset::liquidGlassLight}) {
        SCOPED_TRACE(storageValue(preset).toStdString());
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        // With no base given, the sheet starts from the renderer's own, so the colour that differs
        // from the theme is the caller's paragraph.
        const AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(&window, std::nullopt, colouredParagraph(&window));
        auto* body = new AppMarkdownBody({.content = content, .styleSheet = sheet}, &window);
        const QTextDocument& doc = *body->document();
        if (isClassicLightTheme(&window)) {
            // Headings and code keep the base's colours; the paragraph is the caller's.
            const QColor text = AppTheme::of(&window)->scheme.onSurface;
            EXPECT_EQ(colourAt(doc, QStringLiteral("Heading")), text);
            EXPECT_EQ(colourAt(doc, QStringLiteral("code")), text);
            EXPECT_EQ(colourAt(doc, QStringLiteral("plain")), paragraphColour);
            // In this preset the sheet leaves tableBody as the base has it, so the cell gets this
            // colour from the paragraph style at rendering.
            EXPECT_EQ(colourAt(doc, QStringLiteral("cell")), paragraphColour);
        } else {
            for (const QString& sample : samples)
                EXPECT_EQ(colourAt(doc, sample), paragraphColour) << sample.toStdString();
        }
        EXPECT_EQ(doc.defaultFont(), *sheet.p.font);
    }
}

// A code block or quote at the start of a message, or beside a table: its
// painted box stays inside the view and off the table, and the table's first
// cell holds its own text and nothing before it.
TEST(AppMarkdownStyleSheetTest, BlockDecorationsKeepClearOfTheTopAndOfTables) {
    const QString table = QStringLiteral("| head |\n|---|\n| cell |\n");
    // Every case holds "let x" exactly once, inside the block whose box is measured. In the last
    // case the quote has other text, so the search leads to the code block.
    const struct {
        const char* name;
        QString content;
    } cases[] = {
        {"code first", QStringLiteral("```\nlet x = 1\n```\n\nafter\n")},
        {"quote first", QStringLiteral("> let x = 1\n\nafter\n")},
        {"code, then table", QStringLiteral("```\nlet x = 1\n```\n\n") + table},
        {"quote, then table", QStringLiteral("> let x = 1\n\n") + table},
        {"table, then code", table + QStringLiteral("\n```\nlet x = 1\n```\n")},
        {"quote, table, code", QStringLiteral("> quoted\n\n") + table + QStringLiteral("\n```\nlet x = 1\n```\n")},
    };
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        const AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(&window, std::nullopt, std::nullopt);
        for (const auto& [name, content] : cases) {
            SCOPED_TRACE(std::string(name) + " in " + storageValue(preset).toStdString());
            // A local child of the window: it is destroyed first at the end of each turn and
            // removes itself from the window's children, so the window does not delete it again.
            AppMarkdownBody body({.content = content, .styleSheet = sheet}, &window);
            QTextDocument& doc = *body.document();
            // The body is never shown, so no layout gives it a width. The boxes are measured from
            // the laid-out document, so the width has to be set before they are asked for.
            doc.setTextWidth(400);
            const QList<AppMarkdownBlockBox> boxes = sheet.blockBoxes(doc);
            // One box for each quote and one for each pair of fences: "quote, table, code" has one
            // "> " and two fences, so 1 + 2 / 2 = 2. ASSERT is needed because last() below must
            // not run on an empty list.
            ASSERT_EQ(boxes.size(), content.count(QStringLiteral("> ")) + content.count(QStringLiteral("```")) / 2);
            const QRectF box = boxes.last().rect;
            // Compares addresses and not values: a box points at the style inside this sheet, so
            // the sheet must outlive the boxes. A lone box in content that starts with a quote is
            // the quote's; in the other cases the last box is the code block's.
            EXPECT_EQ(boxes.last().style, content.startsWith(QLatin1Char('>')) && boxes.size() == 1
                                              ? &sheet.blockquoteBox
                                              : &sheet.codeblockBox);
            const QRectF text = doc.documentLayout()->blockBoundingRect(doc.find(QStringLiteral("let x")).block());
            EXPECT_TRUE(box.contains(text))
                << "box " << box.top() << ".." << box.bottom() << ", text " << text.top() << ".." << text.bottom();
            EXPECT_GE(box.top(), 0);
            EXPECT_LE(box.bottom(), doc.size().height());
            if (QTextTable* found = test::firstTable(doc)) {
                // The table's text lies where the layout put it; its frame's
                // rect is no guide.
                auto textOf = [&](int row) {
                    return doc.documentLayout()->blockBoundingRect(found->cellAt(row, 0).firstCursorPosition().block());
                };
                const QRectF headText = textOf(0);
                const QRectF lastText = textOf(found->rows() - 1);
                const double padding = sheet.table.cellPaddingV;
                // The cell padding counts as part of the table. With head text starting at 100 and
                // a padding of 6, a box above has to end before 94; one below has to start more
                // than the padding under the last row's text.
                const bool boxAbove = box.bottom() < headText.top() - padding;
                EXPECT_TRUE(boxAbove || box.top() > lastText.bottom() + padding)
                    << "box " << box.top() << ".." << box.bottom() << ", table text " << headText.top() << ".."
                    << lastText.bottom();
                const QTextBlock head = found->cellAt(0, 0).firstCursorPosition().block();
                EXPECT_EQ(head.text(), QStringLiteral("head"));
                EXPECT_GE(head.begin().fragment().charFormat().fontWeight(), QFont::Bold);
            } else {
                // Content with a pipe was meant to give a table, so a table that was not built
                // fails here and its checks are not skipped unnoticed.
                EXPECT_FALSE(content.contains(QLatin1Char('|')));
            }
        }
    }
}

}  // namespace
}  // namespace verdane
