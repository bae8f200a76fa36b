/*
 * Checks a navigation bar that divides its width into equal slots and reports the slot under the
 * pointer at release. The two static geometry functions are tested with plain numbers, without a
 * widget. The fixture then shows a real bar, 400 wide with four destinations, and sends it mouse,
 * keyboard and focus events. Its callback just records the reported index and leaves the selection
 * at 1, so the tests can tell the pointer's preview, the reported choice and the selection apart.
 */
#include "features/main_scaffold/presentation/drag_select_navigation_bar.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace verdane {
namespace {

// Four slots in 400 are 100 wide: 99.9 is still slot 0 and 100 starts slot 1. The right edge, 400,
// would be slot 4 and is clamped to 3; -20 is clamped to 0.
TEST(DragSelectIndexTest, IndexFromXIsTheSlotUnderItClampedToTheBar) {
    const std::pair<double, int> cases[] = {{0, 0},     {99.9, 0}, {100, 1}, {250, 2},
                                            {399.9, 3}, {400, 3},  {-20, 0}, {900, 3}};
    for (const auto& [x, index] : cases) {
        EXPECT_EQ(DragSelectNavigationBar::indexForLocalX(x, 400, 4), index) << x;
    }
}

// A 360 wide bar has slots of 90. At rest the lens is inset by 8, so slot 0 gives 8 and slot 3
// gives 3 * 90 + 8 = 278. Held, it centres on the pointer but stays 4 from the bar's ends: 2 - 37
// is below 4 and becomes 4, and 355 - 37 = 318 is cut to 360 - 74 - 4 = 282.
TEST(DragSelectIndexTest, LensRestsOnTheSelectedSlotAndFollowsAHeldPointerInsideTheInsets) {
    struct Case {
        int selected;
        std::optional<double> pointerX;
        double left;
    };
    for (const Case& c : {Case{0, std::nullopt, 8}, Case{3, std::nullopt, 278}, Case{0, 2.0, 4}, Case{1, 355.0, 282}}) {
        const QRectF lens = DragSelectNavigationBar::lensGeometry({360, 80}, 4, c.selected, c.pointerX);
        EXPECT_DOUBLE_EQ(lens.width(), 74);
        EXPECT_DOUBLE_EQ(lens.height(), 56);
        EXPECT_DOUBLE_EQ(lens.top(), 12);
        EXPECT_DOUBLE_EQ(lens.left(), c.left) << c.selected;
    }
}

// The window is declared first because the bar's initializer takes its address, and as the bar's
// parent it also deletes the bar. googletest builds a new fixture for each test, so chosen starts
// out empty.
struct DragSelectBarTest : ::testing::Test {
    QWidget window;
    DragSelectNavigationBar* bar = new DragSelectNavigationBar(&window);
    QList<int> chosen;

    void SetUp() override {
        QList<NavigationDestination> destinations;
        for (const char* label : {"Home", "Goals", "Practice", "Ideas"}) {
            destinations.append({VerdaneIcon{0xE268}, VerdaneIcon{0xE268}, QString::fromLatin1(label)});
        }
        bar->setDestinations(destinations);
        bar->setSelectedIndex(1);
        bar->onDestinationSelected = [this](int index) { chosen.append(index); };
        window.resize(400, 200);
        // At 400 wide a slot is 100, which the x positions in the tests rely on. The space above
        // the bar keeps a release at y = -90 inside the window, at 120 - 90 = 30.
        bar->setGeometry(0, 120, 400, DragSelectNavigationBar::barHeight);
        window.show();
        // Focus and rendering checks need a window that is really on screen; a failure here keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint at(double x, double y = 40) const { return QPoint(int(x), int(y)); }
};

TEST_F(DragSelectBarTest, ReleaseChoosesTheDestinationUnderTheReleaseWherever) {
    struct Case {
        const char* name;
        double pressX;
        QPoint release;  // in bar coordinates
        int expected;
    };
    // The release point alone decides: x 260 is slot 2 even above the bar, 520 is clamped to 3 and
    // -60 to 0. Releasing on the current destination is reported too, so the caller hears of a
    // repeated choice.
    const Case cases[] = {
        {"drag right and release above the bar", 20, QPoint(260, -90), 2},
        {"release right of the bar", 20, QPoint(520, 40), 3},
        {"release left of the bar", 300, QPoint(-60, 40), 0},
        {"press and release on the current one", 150, QPoint(150, 40), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        QTest::mousePress(bar, Qt::LeftButton, {}, at(c.pressX));
        EXPECT_TRUE(bar->tracking());
        // While the button is held the bar displays the pressed slot, here 0, 3 or 1, although the
        // selection is still 1.
        EXPECT_EQ(bar->displayedIndex(), DragSelectNavigationBar::indexForLocalX(c.pressX, 400, 4));
        QTest::mouseMove(bar, c.release);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, c.release);
        EXPECT_FALSE(bar->tracking());
        EXPECT_EQ(chosen, QList<int>{c.expected});
        EXPECT_EQ(bar->selectedIndex(), 1);  // the caller decides
    }
}

TEST_F(DragSelectBarTest, DragMovesThePreviewAndOtherButtonsDoNothing) {
    QTest::mousePress(bar, Qt::LeftButton, {}, at(20));
    QTest::mouseMove(bar, at(330));
    EXPECT_EQ(bar->previewIndex(), 3);
    EXPECT_EQ(bar->displayedIndex(), 3);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at(330));
    EXPECT_EQ(bar->previewIndex(), std::nullopt);

    // The left-button drag above reported a choice, which must go before the right button can be
    // shown to report none.
    chosen.clear();
    QTest::mousePress(bar, Qt::RightButton, {}, at(330));
    EXPECT_FALSE(bar->tracking());
    QTest::mouseRelease(bar, Qt::RightButton, {}, at(330));
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(DragSelectBarTest, KeyboardActivatesTheFocusedCell) {
    // The cells that take keyboard focus and the buttons that speak to accessibility tools are
    // separate children, each found by its own object name with the slot index at the end.
    auto* cell = bar->findChild<QWidget*>(QStringLiteral("drag_select_navigation_focus_2"));
    ASSERT_NE(cell, nullptr);
    cell->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cell, Qt::Key_Return);
    QTest::keyClick(cell, Qt::Key_Space);
    EXPECT_EQ(chosen, (QList<int>{2, 2}));
    auto* node = bar->findChild<QAbstractButton*>(QStringLiteral("drag_select_navigation_destination_1"));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isChecked());  // announced as selected; the preview does not count
    EXPECT_EQ(node->accessibleName(), QStringLiteral("Goals"));
    node->click();  // the accessibility tap
    EXPECT_EQ(chosen.last(), 1);
}

TEST_F(DragSelectBarTest, OnlyKeyboardFocusDrawsTheFocusFrame) {
    const QColor primary = AppTheme::of(bar)->scheme.primary;
    // The frame's left side runs through the middle of the cell's left inset.
    const auto frameShownAt = [&](int index) {
        // The bar is rendered afresh at each call. For cell 2 the pixel is at x = 2 * 100 + 8 =
        // 208. The three channel differences are summed, and a total under 60 counts as the
        // primary colour, which leaves room for blending at the frame's edge.
        const QImage image = bar->grab().toImage();
        const QColor pixel = image.pixelColor(index * 100 + 8, 40);
        return std::abs(pixel.red() - primary.red()) + std::abs(pixel.green() - primary.green()) +
                   std::abs(pixel.blue() - primary.blue()) < 60;
    };
    // Somewhere else for focus to go between cases: setFocus() on a widget that already has focus
    // sends no new focus event, so the next reason would go unnoticed. A child added after its
    // window was shown must be shown itself.
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 0, 100, 30);
    other->show();
    struct Case {
        const char* name;
        Qt::FocusReason reason;
        bool shown;
    };
    const Case cases[] = {
        {"the window activating hands out focus", Qt::ActiveWindowFocusReason, false},
        {"focus set by the program", Qt::OtherFocusReason, false},
        {"a click", Qt::MouseFocusReason, false},
        {"Tab", Qt::TabFocusReason, true},
        {"Shift+Tab", Qt::BacktabFocusReason, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->setFocus(Qt::OtherFocusReason);
        auto* cell = bar->findChild<QWidget*>(QStringLiteral("drag_select_navigation_focus_2"));
        ASSERT_NE(cell, nullptr);
        cell->setFocus(c.reason);
        // Without this, the cases that expect no frame would also pass when the cell never
        // received focus.
        ASSERT_TRUE(cell->hasFocus());
        EXPECT_EQ(frameShownAt(2), c.shown);
        EXPECT_FALSE(frameShownAt(0));
    }
    // A key pressed in a cell that got focus without the keyboard shows where the keyboard is.
    other->setFocus(Qt::OtherFocusReason);
    auto* first = bar->findChild<QWidget*>(QStringLiteral("drag_select_navigation_focus_0"));
    first->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(frameShownAt(0));
    QTest::keyClick(first, Qt::Key_Left);
    EXPECT_TRUE(frameShownAt(0));
}

TEST_F(DragSelectBarTest, GlassLensSticksToThePointerThenRestsOnTheSelection) {
    bar->setGlass(true);
    // With no animation time the lens is at its final place as soon as a step returns, so its
    // geometry can be compared at once.
    bar->setAnimationDuration(std::chrono::milliseconds(0));
    ASSERT_NE(bar->lens(), nullptr);
    const QRect resting = bar->lens()->geometry();
    EXPECT_EQ(resting, DragSelectNavigationBar::lensGeometry(bar->size(), 4, 1, std::nullopt).toRect());
    QTest::mousePress(bar, Qt::LeftButton, {}, at(150));
    QTest::mouseMove(bar, at(330));
    EXPECT_EQ(bar->lens()->geometry(), DragSelectNavigationBar::lensGeometry(bar->size(), 4, 1, 330.0).toRect());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at(330));
    // The callback does not change the selection, so after the release at slot 3 the lens goes
    // back to slot 1.
    EXPECT_EQ(bar->lens()->geometry(), resting);
}

}  // namespace
}  // namespace verdane
