// The share page layout: the landscape row with its side pane, the stacked
// column with the actions held to 40 % of the height, and the switch between.
#include "core/layout/app_display_mode_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/share/adaptive_share_preview.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Gives a widget's rectangle in window coordinates, so that widgets with different parents, such
// as the preview and the actions inside a scroll area, can be compared.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// A shown window holding one share layout. The window is the only widget held by value. The
// pointers give the tests access to views that hang below it, and options stays null when a page
// is built without them.
struct SharePage {
    QWidget window;
    QWidget* preview = new FixedSharePreview(540, 810, new QWidget);
    QWidget* actions = new QWidget;
    QWidget* options = nullptr;
    AdaptiveShareLayout* layout = nullptr;

    // The theme and the display mode are published on the window before the layout is built.
    // layoutSize gives the layout a size other than the window's, to tell apart rules that look at
    // one or the other.
    SharePage(QSize windowSize, int actionsHeight, bool withOptions, bool allowExpanded = true,
              std::optional<QSize> layoutSize = std::nullopt) {
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::classicLight));
        AppDisplayModeData::publish(&window, allowExpanded);
        actions->setFixedHeight(actionsHeight);
        if (withOptions) {
            options = new QWidget;
            options->setFixedHeight(40);
        }
        layout = new AdaptiveShareLayout(preview, actions, options, &window);
        window.resize(windowSize);
        // The window has no layout manager of its own, so the share layout must be sized by hand,
        // here and after every later window resize.
        layout->setGeometry(QRect(QPoint(0, 0), layoutSize.value_or(windowSize)));
        window.show();
        // An expectation, because the fatal ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(10);
    }
    // Looks the row up by object name on every call, so it follows a switch of layout. The result
    // is null while the page is stacked.
    QWidget* row() const { return window.findChild<QWidget*>(QStringLiteral("share-landscape-panes")); }
    // Walks up the parents to the nearest scroll area around the widget, or returns null if there
    // is none.
    QScrollArea* areaOf(QWidget* w) const {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p))
                return area;
        }
        return nullptr;
    }
};

// The cases sit close to each limit: 840 wide gives the row and 839 does not, and a square window
// counts as portrait. The last one has a wide window, but its layout is only 700 wide.
TEST(AdaptiveShareLayoutTest, SideBySideOnlyOnWideLandscapeWindows) {
    struct Case {
        QSize window;
        bool allowExpanded;
        std::optional<QSize> layoutSize;
        bool row;
    };
    const Case cases[] = {
        {{1200, 800}, true, std::nullopt, true},     {{840, 600}, true, std::nullopt, true},
        {{839, 600}, true, std::nullopt, false},      // narrower than the expanded layout
        {{900, 900}, true, std::nullopt, false},      // not wider than tall
        {{1200, 800}, false, std::nullopt, false},    // expanded layouts switched off
        {{1200, 800}, true, QSize(700, 800), false},  // a wide window, but less than 720 for the layout
    };
    for (const Case& c : cases) {
        SharePage page(c.window, 100, true, c.allowExpanded, c.layoutSize);
        const std::string label = QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()).toStdString();
        EXPECT_EQ(page.layout->landscape(), c.row) << label;
        EXPECT_EQ(page.row() != nullptr, c.row) << label;
        const QRect preview = inWindow(page.preview);
        const QRect actions = inWindow(page.actions);
        const QRect options = inWindow(page.options);
        if (c.row) {
            QScrollArea* pane = page.areaOf(page.actions);
            ASSERT_NE(pane, nullptr);
            EXPECT_EQ(pane->width(), AdaptiveShareLayout::sidePaneWidth) << label;
            const QRect paneRect = inWindow(pane);
            // QRect::right() is the last pixel inside the rectangle. If the preview ends at pixel
            // 799, the divider is pixel 800 and the pane starts at 801.
            EXPECT_EQ(preview.right() + 2, paneRect.left()) << label;  // a 1-pixel divider between
            EXPECT_EQ(preview.height(), c.window.height());
            // Options, a 16-pixel gap, then the actions, 16 pixels in from the pane.
            EXPECT_EQ(options.topLeft(), paneRect.topLeft() + QPoint(16, 16)) << label;
            EXPECT_EQ(actions.top(), options.bottom() + 1 + 16) << label;
            EXPECT_EQ(actions.width(), AdaptiveShareLayout::sidePaneWidth - 32);
        } else {
            EXPECT_EQ(options.top(), 16) << label;
            // The options are 40 high from 16, so bottom() is 55. Adding 1 gives the first free
            // pixel, 56, and the 16-pixel gap puts the preview at 72.
            EXPECT_EQ(preview.top(), options.bottom() + 1 + 16) << label;
            EXPECT_EQ(actions.top(), preview.bottom() + 1 + 8) << label;
            EXPECT_EQ(actions.left(), 16);
            // Measured against the layout, not the window, because the last case makes them
            // differ.
            EXPECT_EQ(actions.width(), page.layout->width() - 32) << label;
        }
    }
}

TEST(AdaptiveShareLayoutTest, StackedActionsTakeAtMostFortyPercentOfTheHeight) {
    struct Case {
        int actionsHeight;
        int areaHeight;  // actions plus 8 above and 16 below, or the cap
    };
    // The page is 1000 high, so the cap is 400. With the 24 pixels of padding, 100 gives 124, 376
    // reaches the cap exactly and must not scroll, and 900 is cut to 400.
    const Case cases[] = {{100, 124}, {376, 400}, {900, 400}};
    for (const Case& c : cases) {
        SharePage page({700, 1000}, c.actionsHeight, false);
        QScrollArea* area = page.areaOf(page.actions);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->height(), c.areaHeight) << c.actionsHeight;
        // Without options the preview starts at the very top and takes all that the actions leave:
        // 876 pixels in the first case, 600 in the other two.
        EXPECT_EQ(inWindow(page.preview), QRect(0, 0, 700, 1000 - c.areaHeight)) << c.actionsHeight;
        // Actions taller than the cap scroll inside their area.
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.actionsHeight + 24 > 400) << c.actionsHeight;
    }
}

// Goes from row to column and back on one page. The pointers in SharePage are never refreshed, so
// the checks after each switch show that the same widgets were moved rather than rebuilt. On the
// 2000-wide window, the 1180-wide row leaves 820 over, 410 on each side.
TEST(AdaptiveShareLayoutTest, ContentFrameAndLiveSwitchKeepTheSameViews) {
    SharePage page({2000, 900}, 100, true);
    ASSERT_NE(page.row(), nullptr);
    // Held to 1180 wide, top-centred.
    EXPECT_EQ(inWindow(page.row()), QRect(410, 0, 1180, 900));

    page.window.resize(700, 1000);
    page.layout->resize(700, 1000);
    // The switch may come after the resize has returned, so the test waits for it before looking
    // at the row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.layout->landscape(); }, 1000));
    // The row has to be gone from the widget tree, since findChild would still find a hidden one.
    EXPECT_EQ(page.row(), nullptr);
    EXPECT_TRUE(page.preview->isVisible());
    EXPECT_TRUE(page.actions->isVisible());
    EXPECT_LE(page.areaOf(page.actions)->height(), 400);

    page.window.resize(1200, 800);
    page.layout->resize(1200, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.layout->landscape(); }, 1000));
    ASSERT_NE(page.row(), nullptr);
    // Being visible is not enough here: the views must have been moved back under the new row.
    EXPECT_TRUE(page.row()->isAncestorOf(page.preview));
    EXPECT_TRUE(page.row()->isAncestorOf(page.options));
    EXPECT_TRUE(page.actions->isVisible());
}

}  // namespace
}  // namespace verdane
