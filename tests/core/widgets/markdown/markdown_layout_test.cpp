// Markdown bodies take their document's height in a layout, and document
// tables keep readable fixed columns that scroll sideways.
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "tests/core/widgets/markdown/markdown_tables.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace verdane {
namespace {

// Only the long paragraph changes its line count between the widths used here; the heading, quote,
// list and code fence put other kinds of block into the measured height.
const QString article = QStringLiteral(
    "# Title\n\nA paragraph long enough to wrap onto several lines when the body is narrow, "
    "and onto fewer lines when it is wide.\n\n> A quote\n\n- one\n- two\n\n```\ncode\n```\n");

// The height of `body`'s document laid out at `width`, measured on a copy.
int documentHeight(const AppMarkdownBody& body, int width) {
    // Setting a text width lays the document out again, so it is done on a clone; on the body's
    // own document it would disturb the layout under test.
    std::unique_ptr<QTextDocument> copy(body.document()->clone());
    copy->setTextWidth(width);
    // Widget heights are whole pixels, so a fraction rounds up: a document 100.2 high needs 101,
    // and 100 would leave something to scroll.
    return int(std::ceil(copy->size().height()));
}

// A themed window whose layout holds the body and nothing that takes space from it.
struct Window {
    QWidget window;
    // Constructed with the window as parent, the layout is installed on it and deleted by it, so
    // window has to be declared first.
    QVBoxLayout* layout = new QVBoxLayout(&window);
    explicit Window(AppThemePreset preset = AppThemePreset::classicLight) {
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void show(QSize size) {
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    // One resize or content change can post further layout events, so the event loop gets several
    // turns. Call this after each change and before reading any size.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(5);
    }
};

TEST(AppMarkdownBodyLayoutTest, HeightForWidthIsTheDocumentHeight) {
    Window w;
    auto* body = new AppMarkdownBody({.content = article}, &w.window);
    EXPECT_TRUE(body->hasHeightForWidth());
    for (int width : {160, 320, 640}) {
        EXPECT_EQ(body->heightForWidth(width), documentHeight(*body, width)) << width;
    }
    // The equalities above would also hold if the text never wrapped; this shows that the width
    // really matters.
    EXPECT_GT(body->heightForWidth(160), body->heightForWidth(640));
}

TEST(AppMarkdownBodyLayoutTest, BodyInALayoutFollowsWidthContentAndTextScale) {
    Window w;
    auto* body = new AppMarkdownBody({.content = article}, &w.window);
    w.layout->addWidget(body);
    w.show({480, 900});
    // Reads the body's current width at each call, so the layout must have settled first.
    auto expectFitted = [&](const std::string& when) {
        EXPECT_EQ(body->height(), documentHeight(*body, body->width())) << when;
        EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << when;
        // A hidden bar alone could still leave text out of reach; an empty range shows that
        // nothing is left to scroll.
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << when;
    };
    expectFitted("shown");
    const int wide = body->height();

    w.window.resize(220, 900);
    w.settle();
    expectFitted("narrowed");
    const int narrow = body->height();
    EXPECT_GT(narrow, wide);

    body->setContent(article + article);
    w.settle();
    expectFitted("longer content");
    EXPECT_GT(body->height(), narrow);

    // Going back to little text catches a body that grows with its content but never shrinks.
    body->setContent(QStringLiteral("short"));
    w.settle();
    expectFitted("shorter content");
    const int shortHeight = body->height();

    // Published on the window and not handed to the body, which has to pick up the new scale and
    // refit by itself.
    AppMediaData::publish(&w.window, AppMediaData{.textScale = 1.6});
    w.settle();
    expectFitted("larger text");
    EXPECT_GT(body->height(), shortHeight);
}

// Shrink-wrapped: beside a stretch a short reply is as wide as its text, and
// a long one wraps in the room it is given.
TEST(AppMarkdownBodyLayoutTest, WidthFollowsTheContent) {
    Window w;
    auto* row = new QHBoxLayout;
    w.layout->addLayout(row);
    // This stretch takes the spare height and the one in the row the spare width, so the body is
    // not pulled larger than it asks to be.
    w.layout->addStretch();
    auto* body = new AppMarkdownBody({.content = QStringLiteral("好的")}, &w.window);
    row->addWidget(body);
    row->addStretch();
    w.show({480, 300});
    const int shortWidth = body->width();
    EXPECT_LT(shortWidth, 100);
    EXPECT_EQ(body->height(), documentHeight(*body, shortWidth));
    EXPECT_EQ(body->document()->lineCount(), 1);

    // Ten characters nine times over make 90, which overflow the 480 window at any character width
    // above about 5.3 pixels.
    body->setContent(QStringLiteral("分享今天的修行记录，").repeated(9));
    w.settle();
    EXPECT_GT(body->width(), 400);
    EXPECT_LE(body->width(), 480);
    EXPECT_EQ(body->height(), documentHeight(*body, body->width()));
    EXPECT_GT(body->height(), documentHeight(*body, 100000));  // it wraps

    body->setContent(QStringLiteral("好"));
    w.settle();
    EXPECT_LT(body->width(), shortWidth);
}

TEST(AppDocumentMarkdownTableTest, ColumnWidthFromScreenAndTextScale) {
    // The middle width is 0.44 of the screen: 400 gives 176. The same share of 1280 would be 563.2
    // and of 200 would be 88, but 240 and 140 are expected, so the width is bounded at both ends.
    // The text scale multiplies the bounded result: 240 * 1.3 = 312.
    const struct {
        double screenWidth, textScale, expected;
    } cases[] = {
        {1280, 1.0, 240}, {1280, 1.3, 312}, {400, 1.0, 176}, {400, 1.3, 228.8}, {200, 1.0, 140}, {200, 1.3, 182},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(AppDocumentMarkdown::documentTableColumnWidth(c.screenWidth, c.textScale), c.expected)
            << c.screenWidth << " at " << c.textScale;
    }
}

using test::firstTable;

TEST(AppDocumentMarkdownTableTest, FixedColumnsWithCellSpacingScrollSideways) {
    const QString table = QStringLiteral("| a | b | c | d |\n|---|---|---|---|\n| 1 | 2 | 3 | 4 |\n");
    for (double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        Window w;
        AppMediaData::publish(&w.window, AppMediaData{.textScale = scale});
        auto* doc = new AppDocumentMarkdown(table, false, &w.window);
        w.layout->addWidget(doc);
        w.show({400, 600});
        // The width comes from the screen and not from the 400 pixel window, which is why the
        // table can outgrow its view.
        const double column = AppDocumentMarkdown::documentTableColumnWidth(doc->screen()->size().width(), scale);
        QTextTable* t = firstTable(*doc->document());
        ASSERT_NE(t, nullptr);
        const auto widths = t->format().columnWidthConstraints();
        ASSERT_EQ(widths.size(), 4);
        for (const QTextLength& width : widths) {
            EXPECT_EQ(width, QTextLength(QTextLength::FixedLength, column));
        }
        const QTextTableCellFormat cell = t->cellAt(1, 2).format().toTableCellFormat();
        EXPECT_EQ(cell.leftPadding(), 12);
        EXPECT_EQ(cell.rightPadding(), 12);
        EXPECT_EQ(cell.topPadding(), 10);
        EXPECT_EQ(cell.bottomPadding(), 10);
        // The head cells are alike: bold, their text on one line.
        for (int column = 0; column < 4; ++column) {
            // Inside this loop column is an index that hides the column width of the same name;
            // the checks after the loop use the width again.
            const QTextTableCell head = t->cellAt(0, column);
            const QTextBlock block = doc->document()->findBlock(head.firstPosition());
            EXPECT_GE(block.begin().fragment().charFormat().fontWeight(), QFont::Bold) << column;
            EXPECT_EQ(block.blockFormat().topMargin(), 0) << column;
        }

        // Four fixed columns are wider than the view: the whole table is
        // reachable by scrolling, with the bar shown under the document.
        EXPECT_GE(doc->document()->size().width(), 4 * column);
        QScrollBar* bar = doc->horizontalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GE(bar->maximum() + doc->viewport()->width(), int(4 * column));
        // The bar's height is added to the widget, so the viewport below keeps the full document
        // height and the last row is not covered.
        EXPECT_EQ(doc->height(), documentHeight(*doc, doc->width()) + bar->sizeHint().height());
        EXPECT_EQ(doc->viewport()->height(), documentHeight(*doc, doc->width()));
    }
}

TEST(AppDocumentMarkdownTableTest, NarrowTableNeedsNoScrollBar) {
    Window w;
    auto* doc = new AppDocumentMarkdown(QStringLiteral("| a |\n|---|\n| 1 |\n"), false, &w.window);
    w.layout->addWidget(doc);
    w.show({700, 400});
    EXPECT_FALSE(doc->horizontalScrollBar()->isVisible());
    EXPECT_EQ(doc->height(), documentHeight(*doc, doc->width()));
}

}  // namespace
}  // namespace verdane
