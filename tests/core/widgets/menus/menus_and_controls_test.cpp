#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_choice_grid.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono_literals;

TEST(AppContextMenuPlacementTest, StaysInsideTheEightPixelSafeArea) {
    struct Case {
        QSizeF window;
        QPointF pointer;
        int items;
        AppContextMenuPlacement expected;
    };
    const std::vector<Case> cases{
        // Room enough: at the pointer, 232 wide.
        {{800, 600}, {100, 100}, 3, {true, 100, 100, 232, 492}},
        // Bottom-right corner: moved up and left inside the margin.
        {{800, 600}, {790, 590}, 3, {true, 560, 436, 232, 156}},
        // More items than fit: pinned to the top, capped at the free height.
        {{800, 300}, {400, 150}, 20, {true, 400, 8, 232, 284}},
        // Narrow window: the width shrinks to the safe area.
        {{200, 300}, {150, 10}, 1, {true, 8, 10, 184, 282}},
        // No safe area left: nothing shows.
        {{16, 300}, {5, 5}, 2, {false, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto p = appContextMenuPlacement(c.window, QMarginsF(), c.pointer, c.items);
        EXPECT_EQ(p.visible, c.expected.visible);
        EXPECT_DOUBLE_EQ(p.left, c.expected.left);
        EXPECT_DOUBLE_EQ(p.top, c.expected.top);
        EXPECT_DOUBLE_EQ(p.width, c.expected.width);
        EXPECT_DOUBLE_EQ(p.maxHeight, c.expected.maxHeight);
        EXPECT_LE(p.width, 232);
    }
    const auto padded = appContextMenuPlacement({800, 600}, QMarginsF(10, 20, 30, 40), {0, 0}, 1);
    EXPECT_DOUBLE_EQ(padded.left, 18);
    EXPECT_DOUBLE_EQ(padded.top, 28);
}

struct MenuWindow {
    QWidget widget;
    explicit MenuWindow(AppThemePreset preset) {
        AppTheme::apply(&widget, AppThemeFactory::build(preset));
        widget.resize(600, 400);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

const QList<AppAdaptivePopupMenuItem> items{
    appMenuItem(QStringLiteral("edit"), QStringLiteral("Edit")),
    appMenuItem(QStringLiteral("delete"), QStringLiteral("Delete"), {}, false),
};

using test::runMenu;

QWidget* glassRoute() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("app-context-menu-route") && w->isVisible()) return w;
    return nullptr;
}

TEST(AppContextMenuTest, GlassMenuReturnsTheChosenEnabledItem) {
    MenuWindow window(AppThemePreset::liquidGlassLight);
    const auto chosen = runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(590, 390)), items), [] {
        QWidget* route = glassRoute();
        ASSERT_NE(route, nullptr);
        auto* surface = route->findChild<QWidget*>(QStringLiteral("liquid-glass-context-menu-surface"));
        ASSERT_NE(surface, nullptr);
        // Placed inside the safe area of the 600 x 400 window.
        auto* menu = qobject_cast<AppGlassMenuPanel*>(surface->parentWidget());
        ASSERT_NE(menu, nullptr);
        const QRect panel = menu->geometry().marginsRemoved(menu->shadowMargins());
        EXPECT_LE(panel.right(), 600 - 8);
        EXPECT_LE(panel.bottom(), 400 - 8);
        EXPECT_LE(panel.width(), 232);
        const auto buttons = route->findChildren<AppMenuItemButton*>(QStringLiteral("app-menu-item"));
        ASSERT_EQ(buttons.size(), 2);
        QTest::mouseClick(buttons[1], Qt::LeftButton);  // disabled: nothing
        EXPECT_TRUE(route->isVisible());
        QTest::mouseClick(buttons[0], Qt::LeftButton);
    });
    ASSERT_TRUE(chosen && *chosen);
    EXPECT_EQ((*chosen)->toString(), QStringLiteral("edit"));
}

TEST(AppContextMenuTest, TooNarrowWindowShowsNothingAndClosesWithNoValue) {
    MenuWindow window(AppThemePreset::liquidGlassDark);
    window.widget.resize(14, 300);
    const auto chosen = runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(2, 2)), items), [] {
        QWidget* route = glassRoute();
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->findChild<QWidget*>(QStringLiteral("liquid-glass-context-menu-surface")), nullptr);
        route->close();
    });
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->has_value());
}

TEST(AppAdaptivePopupMenuButtonTest, DisabledWithoutItemsOrFlag) {
    MenuWindow window(AppThemePreset::liquidGlassLight);
    AppAdaptivePopupMenuButton none({}, &window.widget);
    EXPECT_FALSE(none.isEnabled());
    AppAdaptivePopupMenuButton off(items, &window.widget);
    EXPECT_TRUE(off.isEnabled());
    off.setMenuEnabled(false);
    EXPECT_FALSE(off.isEnabled());
}

TEST(AppAdaptivePopupMenuButtonTest, GlassMenuOpensAndSelects) {
    MenuWindow window(AppThemePreset::liquidGlassLight);
    auto* button = new AppAdaptivePopupMenuButton(items, &window.widget);
    button->move(500, 10);
    button->show();
    QVariant selected;
    QObject::connect(button, &AppAdaptivePopupMenuButton::selected, [&](const QVariant& v) { selected = v; });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->menuOpen());
    QWidget* surface = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!surface && w->isVisible()) surface = w->findChild<QWidget*>(QStringLiteral("liquid-glass-popup-surface"));
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface->findChildren<AppMenuItemButton*>().first(), Qt::LeftButton);
    EXPECT_EQ(selected.toString(), QStringLiteral("edit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000));
}

TEST(AppCopyButtonTest, CopiesWithAiLabelAndKeepsTheCheckTwoSecondsAfterTheLastPress) {
    AppCopyButton empty(QString{});
    EXPECT_FALSE(empty.isEnabled());
    AppCopyButton ai(QStringLiteral("answer"), true);
    ai.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(ai.clipboardText(), QStringLiteral("AI-generated content\n\nanswer"));
    ai.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_EQ(AppCopyButton::aiGeneratedLabel(&ai), QStringLiteral("AI 生成內容"));
    AppCopyButton button(QStringLiteral("plain"));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain"));
    EXPECT_TRUE(button.copied());
    auto* confirmation = button.window()->findChild<RefreshSnackBar*>();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Copied to clipboard"));
    QTest::qWait(1500);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::qWait(1000);  // 2.5 s after the first press, 1 s after the second
    EXPECT_TRUE(button.copied());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button.copied(); }, 2000));
}

TEST(AppCopyButtonTest, TheIconsCrossFadeUnlessMotionIsReduced) {
    for (const bool motion : {true, false}) {
        QWidget page;
        AppElegantMotionScope::publish(&page, motion);
        auto* button = new AppCopyButton(QStringLiteral("text"), false, {}, &page);
        page.show();
        QTest::mouseClick(button, Qt::LeftButton);
        if (motion) {
            EXPECT_LT(button->checkOpacity(), 1.0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->checkOpacity() == 1.0; }, 1000));
        } else {
            EXPECT_EQ(button->checkOpacity(), 1.0);
        }
    }
}

TEST(AppChoiceGridTest, ColumnsFollowTheWidth) {
    const std::vector<std::tuple<double, int>> cases{{400, 3}, {1000, 5}, {50, 1}, {232, 2}, {231, 1}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(AppChoiceGrid::columnsFor(width, 112, 5), columns) << width;
    }
    int built = 0;
    AppChoiceGrid grid(7, [&](int i) { ++built; return new QLabel(QString::number(i)); }, 112, 40);
    grid.resize(400, 300);
    grid.show();
    QTest::qWait(10);
    EXPECT_EQ(grid.columns(), AppChoiceGrid::columnsFor(grid.viewport()->width(), 112, 5));
    EXPECT_EQ(built, 7);
}

TEST(DesktopRefreshButtonTest, FailingRefreshStopsTheSpinnerAndPassesTheFailureOn) {
    bool fail = true;
    int calls = 0;
    DesktopRefreshButton button([&]() -> QCoro::Task<> {
        ++calls;
        co_await QCoro::sleepFor(200ms);
        if (fail) throw std::runtime_error("offline");
    }, QStringLiteral("Refresh"));
    auto first = button.press();
    EXPECT_TRUE(button.refreshing());
    EXPECT_FALSE(button.isEnabled());
    const int angle = button.spinnerAngle();
    QTest::qWait(80);
    EXPECT_NE(button.spinnerAngle(), angle);  // the ring turns while the refresh runs
    std::exception_ptr failure;
    bool done = false;
    first.then([&] { done = true; }, [&](const std::exception&) { failure = std::current_exception(); done = true; });
    button.press().then([] {});  // ignored while refreshing
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    EXPECT_TRUE(failure != nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(button.refreshing());
    EXPECT_TRUE(button.isEnabled());
}

}  // namespace
}  // namespace verdane
