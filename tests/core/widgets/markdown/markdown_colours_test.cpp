// Markdown bodies show the surface they sit on and take their text, link, quote,
// code and table colours from the markdown style of the current preset, also
// after a live preset change.
#include "core/widgets/markdown/app_markdown_style.h"
#include "core/theme/app_theme.h"
#include "core/widgets/markdown/app_markdown_body.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// One sample holds every kind of block that expectStyled looks for: a paragraph with a link, a
// quote, a fenced code block and a table. Removing one makes its assertions fail.
const QString content = QStringLiteral(
    "Paragraph text MMMM [link](https://example.com)\n\n"
    "> Quoted text MMMM\n\n"
    "```\ncode line MMMM\n```\n\n"
    "| a | b |\n|---|---|\n| 1 | 2 |\n");

// The Rec. 709 weights add up to 1, so the result stays within 0 to 255.
double luma(QRgb c) { return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c); }

// Each channel may be off by 2, which absorbs rounding when translucent colours are blended.
void expectNear(QRgb actual, const QColor& expected, const std::string& what) {
    for (const auto& [a, e] : {std::pair{qRed(actual), expected.red()}, std::pair{qGreen(actual), expected.green()},
                               std::pair{qBlue(actual), expected.blue()}}) {
        EXPECT_NEAR(a, e, 2) << what << ": " << QColor(actual).name().toStdString() << " instead of "
                             << expected.name().toStdString();
    }
}

// Whether a pixel of the column between the rows is near one of the colours
// (an antialiased hairline spreads over two rows).
bool columnShows(const QImage& shot, int x, int fromY, int toY, const std::vector<QColor>& colours) {
    // Callers may start above the image, for example 16 pixels over a block near the top, so the
    // start is clamped to 0. The end row is included and is not clamped, so it must lie inside the
    // image.
    for (int y = std::max(0, fromY); y <= toY; ++y) {
        const QRgb p = shot.pixel(x, y);
        for (const QColor& c : colours) {
            if (std::abs(qRed(p) - c.red()) <= 10 && std::abs(qGreen(p) - c.green()) <= 10 &&
                std::abs(qBlue(p) - c.blue()) <= 10) {
                return true;
            }
        }
    }
    return false;
}

// intProperty() gives 0 when the property is absent, so ordinary paragraphs do not count as
// quotes.
bool isQuote(const QTextBlock& block) { return block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0; }
bool isCode(const QTextBlock& block) {
    return block.blockFormat().hasProperty(QTextFormat::BlockCodeFence) || block.blockFormat().nonBreakableLines();
}

// Returns an invalid block when nothing matches; callers have to test isValid() before using it.
QTextBlock findBlock(const QTextDocument& doc, const std::function<bool(const QTextBlock&)>& test) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (test(block))
            return block;
    }
    return {};
}

// A themed page with markdown bodies on it, shown.
struct Page {
    // The page must be declared before the layout, because members are initialised in that order
    // and the layout is built on the page.
    QWidget page;
    QVBoxLayout* layout;
    explicit Page(AppThemePreset preset) : layout(new QVBoxLayout(&page)) {
        AppTheme::apply(&page, AppThemeFactory::build(preset));
        layout->setContentsMargins(10, 10, 10, 10);
        // Room for three bodies: 3 * 330 = 990, plus two margins of 10 makes 1010, which leaves 50
        // pixels for the gaps between them.
        page.resize(480, 1060);
    }
    // Hands back the type it was given, so a caller keeps the concrete class. The layout makes the
    // page the parent, also for a body built without one.
    template <typename Body>
    Body* add(Body* body) {
        body->setFixedHeight(330);
        layout->addWidget(body);
        return body;
    }
    void show() {
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
    }
    void switchTo(AppThemePreset preset) {
        AppTheme::apply(&page, AppThemeFactory::build(preset));
        QTest::qWait(10);
    }

    // Maps a block from document to page coordinates: the scroll offset is taken off first, then
    // the viewport's position is added. With the bar at 40, a block at document row 100 lies at
    // row 60 of the viewport.
    QRect blockRect(const AppMarkdownBody* body, const QTextBlock& block) const {
        const QPoint scrolled(body->horizontalScrollBar()->value(), body->verticalScrollBar()->value());
        const QRect inViewport =
            body->document()->documentLayout()->blockBoundingRect(block).toRect().translated(-scrolled);
        return QRect(body->viewport()->mapTo(&page, inViewport.topLeft()), inViewport.size());
    }

    // The body is transparent and coloured from the markdown style of the page's theme.
    void expectStyled(const AppMarkdownBody* body, const std::string& context) {
        SCOPED_TRACE(context);
        const QImage shot = page.grab().toImage();
        // Pixel (2, 2) lies in the page's margin of 10, so it shows the bare surface and serves as
        // the backdrop for all blending below.
        const QRgb behind = shot.pixel(2, 2);
        EXPECT_EQ(behind, AppTheme::of(&page)->scheme.surface.rgb());
        const QRect viewport(body->viewport()->mapTo(&page, QPoint()), body->viewport()->size());
        // The viewport's bottom right corner is expected to be free of text, so the page's colour
        // there shows that the body paints no background of its own.
        EXPECT_EQ(shot.pixel(viewport.right() - 4, viewport.bottom() - 4), behind);

        const AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(body);
        const QTextDocument& doc = *body->document();
        const QTextBlock quote = findBlock(doc, isQuote);
        const QTextBlock code = findBlock(doc, isCode);
        ASSERT_TRUE(quote.isValid() && code.isValid());
        const struct {
            const char* name;
            QTextBlock block;
            // Fills may be translucent, so the expected colour is the fill blended over the page
            // and not the raw style colour.
            QColor fill;
        } blocks[] = {{"paragraph", doc.begin(), QColor(behind)},
                      {"quote", quote, compositeOver(sheet.blockquoteBox.fill, QColor(behind))},
                      {"code block", code, compositeOver(sheet.codeblockBox.fill, QColor(behind))}};
        for (const auto& [name, block, fill] : blocks) {
            // The grab shows only what is scrolled into view, so the block is cut to the viewport
            // before pixels are read.
            const QRect rect = blockRect(body, block) & viewport;
            ASSERT_FALSE(rect.isEmpty()) << name;
            expectNear(shot.pixel(rect.right() - 30, rect.center().y()), fill, name);
            // Takes the strongest brightness difference in the block, since antialiased strokes
            // are mostly weaker than the full text colour. Black on white gives 255 and passes; a
            // grey of 150 on white gives 105 and fails the limit of 120.
            double margin = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    margin = std::max(margin, std::abs(luma(shot.pixel(x, y)) - luma(fill.rgb())));
                }
            }
            EXPECT_GT(margin, 120.0) << name << " text is not readable";
        }
        // Quotes and code blocks are outlined in the frame colour; on the classic
        // light look quotes carry a bar at their left instead.
        for (const auto& [name, block, fill] : blocks) {
            if (std::string(name) == "paragraph")
                continue;
            const QRect rect = blockRect(body, block) & viewport;
            // The quote's frame decides for both kinds of block: if it is valid, quote and code
            // block must each show a line in that colour.
            if (sheet.blockquoteBox.frame.isValid()) {
                // The box reaches beyond the text block, so the line is sought from 16 pixels
                // above it down to its top row. It may be blended over the fill or over the page,
                // and either result counts.
                EXPECT_TRUE(columnShows(shot, rect.center().x(), rect.top() - 16, rect.top(),
                                        {compositeOver(sheet.blockquoteBox.frame, fill),
                                         compositeOver(sheet.blockquoteBox.frame, QColor(behind))}))
                    << name << " has no frame";
            } else if (std::string(name) == "quote") {
                expectNear(shot.pixel(rect.left() + 1, rect.center().y()),
                           compositeOver(sheet.blockquoteBox.leftBorder, fill), "quote bar");
            }
        }

        // Text and link colours laid over the renderer's own wherever the style gives them.
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
            // Only the fragments of the first block are walked, which is the paragraph with the
            // link. Anchors are compared with the link style, other text with the paragraph style.
            const QTextCharFormat format = it.fragment().charFormat();
            const std::optional<QColor> expected = format.isAnchor() ? sheet.a.color : sheet.p.color;
            if (expected) {
                EXPECT_EQ(format.foreground().color(), *expected) << it.fragment().text().toStdString();
            } else if (!format.isAnchor()) {
                // Without a colour in the style, plain text must carry no brush of its own, so
                // that it follows the view's text colour.
                EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << it.fragment().text().toStdString();
            }
        }
        QTextTable* table = nullptr;
        for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
            if (auto* t = qobject_cast<QTextTable*>(frame))
                table = t;
        }
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->format().borderBrush().color(), sheet.table.border);
        // Row 0 is the header, so row 1 is the first body row, the one holding "1".
        const QTextCharFormat cell = table->cellAt(1, 0).format();
        if (sheet.table.cellFill.isValid()) {
            EXPECT_EQ(cell.background().color(), sheet.table.cellFill);
        } else {
            EXPECT_FALSE(cell.hasProperty(QTextFormat::BackgroundBrush));
        }
    }
};

const AppThemePreset allPresets[] = {AppThemePreset::classicLight, AppThemePreset::classicDark,
                                     AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark};

TEST(AppMarkdownColoursTest, BodyShowsItsSurfaceAndTheStyleOfEveryPreset) {
    for (AppThemePreset preset : allPresets) {
        Page page(preset);
        auto* body = page.add(new AppMarkdownBody({.content = content}, &page.page));
        page.show();
        page.expectStyled(body, storageValue(preset).toStdString());
    }
}

TEST(AppMarkdownColoursTest, LivePresetChangeRestylesExistingBodies) {
    Page page(AppThemePreset::classicDark);
    auto* body = page.add(new AppMarkdownBody({.content = content}, &page.page));
    // Bodies come in three ways here: built on the page, as a document view, and without a parent.
    // The last can reach the page's theme only after add() has placed it.
    auto* document = page.add(new AppDocumentMarkdown(content, false, &page.page));
    // Made before it was placed on the page.
    auto* placedLater = page.add(new AppMarkdownBody({.content = content}));
    page.show();
    const std::pair<const char*, AppMarkdownBody*> bodies[] = {
        {"body", body}, {"document", document}, {"placed later", placedLater}};
    // All bodies are checked in the starting preset first, so that a later failure points to the
    // switch and not to how a body was built.
    for (const auto& [name, shown] : bodies) {
        page.expectStyled(shown, std::string("classic_dark, ") + name);
    }
    for (AppThemePreset preset :
         {AppThemePreset::liquidGlassDark, AppThemePreset::classicLight, AppThemePreset::liquidGlassLight}) {
        // The same widgets are kept through all switches. Starting from classic dark, the steps
        // change the look family, then family and brightness together, then the family again.
        page.switchTo(preset);
        for (const auto& [name, shown] : bodies) {
            page.expectStyled(shown, storageValue(preset).toStdString() + ", " + name);
        }
    }
}

}  // namespace
}  // namespace verdane

namespace verdane {
namespace {

TEST(AppMarkdownColoursTest, HorizontalRuleInTheSheetsColour) {
    Page page(AppThemePreset::liquidGlassDark);
    auto* body = page.add(new AppMarkdownBody({.content = QStringLiteral("above\n\n---\n\nbelow")}, &page.page));
    page.show();
    const QImage shot = page.page.grab().toImage();
    const QColor rule = appMarkdownStyleSheet(body).horizontalRule;
    const QRect viewport(body->viewport()->mapTo(&page.page, QPoint()), body->viewport()->size());
    // Both words are short and start at the left, so the middle column crosses the rule but no
    // text.
    const int x = viewport.center().x();
    EXPECT_TRUE(
        columnShows(shot, x, viewport.top(), viewport.bottom(), {compositeOver(rule, QColor(shot.pixel(2, 2)))}))
        << "no rule in " << rule.name().toStdString();
}

// Whether a pixel of the rectangle is near the colour.
bool areaShows(const QImage& shot, const QRect& area, const QColor& colour) {
    // The columns and the last row are cut to the image here, and columnShows clamps the first
    // row. An area wholly outside therefore gives false.
    for (int x = std::max(0, area.left()); x <= std::min(area.right(), shot.width() - 1); ++x) {
        if (columnShows(shot, x, area.top(), std::min(area.bottom(), shot.height() - 1), {colour}))
            return true;
    }
    return false;
}

// Bullets take the list-bullet style (here the caller's paragraph colour) and
// task check boxes the check-box style (the primary colour), not the view's
// text colour; the text of the item starts after them.
TEST(AppMarkdownColoursTest, BulletsAndCheckBoxesTakeTheirStyles) {
    const QColor paragraph(0xFF, 0x33, 0x66);
    Page page(AppThemePreset::liquidGlassDark);
    AppMarkdownTextStyle style = appMarkdownTextStyle(&page.page, AppTextStyle::bodyMedium, 1.65);
    // The bullet must follow this colour given by the caller, while the check boxes must keep the
    // theme's primary in spite of it.
    style.color = paragraph;
    const AppMarkdownStyleSheet sheet = appMarkdownStyleSheet(&page.page, std::nullopt, style);
    auto* body = page.add(new AppMarkdownBody(
        {.content = QStringLiteral("- [x] done\n- [ ] open\n\n- bullet\n"), .styleSheet = sheet}, &page.page));
    page.show();
    const QImage shot = page.page.grab().toImage();
    const QPoint origin = body->viewport()->mapTo(&page.page, QPoint());
    const struct {
        const char* text;
        QColor colour;
    } items[] = {{"done", AppTheme::of(&page.page)->scheme.primary},
                 {"open", AppTheme::of(&page.page)->scheme.primary},
                 {"bullet", paragraph}};
    for (const auto& item : items) {
        // find() returns a null cursor when the word is missing; otherwise it selects the word,
        // and its start is where the item's text begins.
        const QTextCursor found = body->document()->find(QString::fromLatin1(item.text));
        ASSERT_FALSE(found.isNull()) << item.text;
        QTextCursor start(body->document());
        start.setPosition(found.selectionStart());
        // cursorRect() answers in viewport coordinates, while the grab is of the whole page, so
        // the viewport's origin is added.
        const QRect caret = body->cursorRect(start).translated(origin);
        // Left of the item's text, on its first line.
        const QRect marker(caret.left() - 24, caret.top(), 23, caret.height());
        EXPECT_TRUE(areaShows(shot, marker, item.colour))
            << item.text << " has no marker in " << item.colour.name().toStdString();
        EXPECT_FALSE(areaShows(shot, marker, AppTheme::of(&page.page)->scheme.onSurface)) << item.text;
    }
}

}  // namespace
}  // namespace verdane
