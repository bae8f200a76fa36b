/*
 * Covers menu placement and behaviour, the copy and refresh buttons and the choice grid, and
 * finally saves a picture of the dialogs, fields and menu buttons per preset. Placement is checked
 * twice: as arithmetic on plain numbers, and as the geometry of real menus with their shadow taken
 * off. Context menu tests start a task and hand a callback to a runner, which calls it once the
 * menu is up; the callback must close the menu or choose an entry, or the task never completes.
 * Results are nested optionals: the outer one tells whether the menu completed, the inner one
 * whether something was chosen.
 */
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/app_choice_grid.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "tests/support/widget_fixture.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/theme/app_theme_surface.h"
#include "tests/support/gallery.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabletEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono_literals;

TEST(AppContextMenuPlacementTest, StaysInsideTheEightPixelSafeArea) {
    // `expected` lists visible, left, top, width and greatest height, in that order.
    struct Case {
        QSizeF window;
        QPointF pointer;
        int items;
        AppContextMenuPlacement expected;
    };
    // The height estimate is 48 per item plus 12. In the second case 3 items need 156, so the top
    // is 600 - 8 - 156 = 436 and the left 800 - 8 - 232 = 560. In the first case the room below
    // the pointer sets the limit: 600 - 8 - 100 = 492. Twenty items would need 972 and get 300 -
    // 16 = 284.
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
    // The window's own padding is added to the margin of 8: 10 + 8 = 18 from the left and 20 + 8 =
    // 28 from the top.
    const auto padded = appContextMenuPlacement({800, 600}, QMarginsF(10, 20, 30, 40), {0, 0}, 1);
    EXPECT_DOUBLE_EQ(padded.left, 18);
    EXPECT_DOUBLE_EQ(padded.top, 28);
}

struct MenuWindow {
    QWidget widget;
    // Waits for the window to be on screen, because the tests map positions to global coordinates
    // right afterwards. ASSERT cannot be used in a constructor, so a failure is only recorded
    // here.
    explicit MenuWindow(AppThemePreset preset) {
        AppTheme::apply(&widget, AppThemeFactory::build(preset));
        widget.resize(600, 400);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

// The second entry is disabled; tests that need two enabled ones use `menuItems` further down.
const QList<AppAdaptivePopupMenuItem> items{
    appMenuItem(QStringLiteral("edit"), QStringLiteral("Edit")),
    appMenuItem(QStringLiteral("delete"), QStringLiteral("Delete"), {}, false),
};

using test::runMenu;

// Asks for visibility as well as the name, since a route that was closed can still be among the
// top-level widgets. Null means that no menu is up.
QWidget* glassRoute() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("app-context-menu-route") && w->isVisible())
            return w;
    return nullptr;
}

// The pointer is 10 pixels from the window's bottom-right corner, so the menu has to move up and
// left to fit.
TEST(AppContextMenuTest, GlassMenuReturnsTheChosenEnabledItem) {
    MenuWindow window(AppThemePreset::liquidGlassLight);
    const auto chosen =
        runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(590, 390)), items), [] {
            QWidget* route = glassRoute();
            ASSERT_NE(route, nullptr);
            auto* surface = route->findChild<QWidget*>(QStringLiteral("liquid-glass-context-menu-surface"));
            ASSERT_NE(surface, nullptr);
            // Placed inside the safe area of the 600 x 400 window.
            auto* menu = qobject_cast<AppGlassMenuPanel*>(surface->parentWidget());
            ASSERT_NE(menu, nullptr);
            // The shadow belongs to the widget but not to the visible glass, so it is removed
            // before comparing with the margin.
            const QRect panel = menu->geometry().marginsRemoved(menu->shadowMargins());
            EXPECT_LE(panel.right(), 600 - 8);
            EXPECT_LE(panel.bottom(), 400 - 8);
            EXPECT_LE(panel.width(), 232);
            const auto buttons = route->findChildren<AppMenuItemButton*>(QStringLiteral("app-menu-item"));
            ASSERT_EQ(buttons.size(), 2);
            QTest::mouseClick(buttons[1], Qt::LeftButton);  // disabled: nothing
            // The disabled entry must not close the menu; if it did, the next click would have
            // nothing to act on.
            EXPECT_TRUE(route->isVisible());
            QTest::mouseClick(buttons[0], Qt::LeftButton);
        });
    // Two checks in one: the menu completed, and it completed with a value.
    ASSERT_TRUE(chosen && *chosen);
    EXPECT_EQ((*chosen)->toString(), QStringLiteral("edit"));
}

TEST(AppContextMenuTest, TooNarrowWindowShowsNothingAndClosesWithNoValue) {
    MenuWindow window(AppThemePreset::liquidGlassDark);
    // Two margins of 8 need 16 pixels, so a width of 14 leaves no room for a menu.
    window.widget.resize(14, 300);
    const auto chosen =
        runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(2, 2)), items), [] {
            QWidget* route = glassRoute();
            // The route opens even though it has no menu to show, so the task is still waiting and
            // has to be ended by closing it.
            ASSERT_NE(route, nullptr);
            EXPECT_EQ(route->findChild<QWidget*>(QStringLiteral("liquid-glass-context-menu-surface")), nullptr);
            route->close();
        });
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->has_value());
}

// The button is enabled only with at least one item and the flag on; each half of the rule is
// broken in turn.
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
    // The menu opens within the click, so no waiting is needed before looking for its surface.
    ASSERT_TRUE(button->menuOpen());
    QWidget* surface = nullptr;
    // The popup is a window of its own, so the surface is searched for in the visible top-level
    // widgets and the first match is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!surface && w->isVisible())
            surface = w->findChild<QWidget*>(QStringLiteral("liquid-glass-popup-surface"));
    ASSERT_NE(surface, nullptr);
    QTest::mouseClick(surface->findChildren<AppMenuItemButton*>().first(), Qt::LeftButton);
    EXPECT_EQ(selected.toString(), QStringLiteral("edit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000));
}

// Uses one button for each rule: an empty text disables it, the AI flag puts a label and a blank
// line before the text, and a plain one shows the timing of the check mark.
TEST(AppCopyButtonTest, CopiesWithAiLabelAndKeepsTheCheckTwoSecondsAfterTheLastPress) {
    AppCopyButton empty(QString{});
    EXPECT_FALSE(empty.isEnabled());
    AppCopyButton ai(QStringLiteral("answer"), true);
    ai.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(ai.clipboardText(), QStringLiteral("AI-generated content\n\nanswer"));
    // The label is looked up by the button's current locale, so changing the locale is enough to
    // change it.
    ai.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_EQ(AppCopyButton::aiGeneratedLabel(&ai), QStringLiteral("AI 生成內容"));
    AppCopyButton button(QStringLiteral("plain"));
    EXPECT_EQ(button.checkDuration(), std::chrono::milliseconds(2000));
    // The same rule at a fifth of the time.
    button.setCheckDuration(std::chrono::milliseconds(400));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain"));
    EXPECT_TRUE(button.copied());
    // The confirmation is looked up from the button's window, which is the button itself here as
    // it has no parent.
    auto* confirmation = button.window()->findChild<RefreshSnackBar*>();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Copied to clipboard"));
    // The second press comes about 300 ms after the first, and the check mark is tested about 200
    // ms later. By then 500 ms have passed since the first press, more than the 400 set, but only
    // 200 since the second. It is still shown only if the second press restarted the time.
    QTest::qWait(300);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::qWait(200);  // past the duration after the first press, within it after the second
    EXPECT_TRUE(button.copied());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button.copied(); }, 2000));
}

TEST(AppCopyButtonTest, TheIconsCrossFadeUnlessMotionIsReduced) {
    for (const bool motion : {true, false}) {
        QWidget page;
        // Published on the page before the button is built, so the setting is already there for it
        // to find.
        AppElegantMotionScope::publish(&page, motion);
        auto* button = new AppCopyButton(QStringLiteral("text"), false, {}, &page);
        page.show();
        QTest::mouseClick(button, Qt::LeftButton);
        if (motion) {
            // Read straight after the click, before the event loop runs again: with motion the
            // fade has only begun, without it the check mark is fully shown at once.
            EXPECT_LT(button->checkOpacity(), 1.0);
            EXPECT_TRUE(QTest::qWaitFor([&] { return button->checkOpacity() == 1.0; }, 1000));
        } else {
            EXPECT_EQ(button->checkOpacity(), 1.0);
        }
    }
}

TEST(AppChoiceGridTest, ColumnsFollowTheWidth) {
    // The results match (width + 8) / 120 rounded down and kept between 1 and 5. For 232 that is
    // 240 / 120 = 2, for 231 just under 2 and so 1. 1000 would give 8 and is held at 5, while 50
    // would give 0 and is raised to 1.
    const std::vector<std::tuple<double, int>> cases{{400, 3}, {1000, 5}, {50, 1}, {232, 2}, {231, 1}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(AppChoiceGrid::columnsFor(width, 112, 5), columns) << width;
    }
    int built = 0;
    AppChoiceGrid grid(
        7,
        [&](int i) {
            ++built;
            return new QLabel(QString::number(i));
        },
        112, 40);
    grid.resize(400, 300);
    grid.show();
    QTest::qWait(10);
    // The viewport's width is used, not the grid's 400, because a frame or scroll bar takes some
    // of it away.
    EXPECT_EQ(grid.columns(), AppChoiceGrid::columnsFor(grid.viewport()->width(), 112, 5));
    // One call per item: resizing and showing the grid must not build the items a second time.
    EXPECT_EQ(built, 7);
}

// The refresh takes 200 ms and then throws, which leaves time to look at the busy state first.
TEST(DesktopRefreshButtonTest, FailingRefreshStopsTheSpinnerAndPassesTheFailureOn) {
    bool fail = true;
    int calls = 0;
    DesktopRefreshButton button(
        [&] {
            ++calls;
            // `fail` is passed as an argument because the lambda object is gone by the time the
            // coroutine resumes, and a capture would go with it. The reference points to the
            // test's own variable, which is still there.
            return [](const bool& fail) -> QCoro::Task<> {
                auto pause = QCoro::sleepFor(200ms);
                co_await std::move(pause);
                if (fail)
                    throw std::runtime_error("offline");
            }(fail);
        },
        QStringLiteral("Refresh"));
    // The busy state must be in place as soon as press returns, since the work runs at once up to
    // its first wait.
    auto first = button.press();
    EXPECT_TRUE(button.refreshing());
    EXPECT_FALSE(button.isEnabled());
    const int angle = button.spinnerAngle();
    // 80 ms is well inside the 200 ms refresh, so the ring is still turning.
    QTest::qWait(80);
    EXPECT_NE(button.spinnerAngle(), angle);  // the ring turns while the refresh runs
    std::exception_ptr failure;
    bool done = false;
    // The second handler receives the exception. Both handlers set `done`, so the wait below ends
    // either way and `failure` tells which one ran.
    first.then([&] { done = true; },
               [&](const std::exception&) {
                   failure = std::current_exception();
                   done = true;
               });
    button.press().then([] {});  // ignored while refreshing
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    EXPECT_TRUE(failure != nullptr);
    // The second press must not start the work again. The failed refresh must also leave the
    // button ready for use, as the next two checks show.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(button.refreshing());
    EXPECT_TRUE(button.isEnabled());
}

using test::ThemedWindow;

// Context menus --------------------------------------------------------------

const QList<AppAdaptivePopupMenuItem> menuItems{
    appMenuItem(QStringLiteral("edit"), QStringLiteral("Edit")),
    appMenuItem(QStringLiteral("delete"), QStringLiteral("Delete")),
};

// Finds the route by its type, so callers can use its own methods such as scale(). Hidden routes
// are passed over.
AppContextMenuRoute* shownMenuRoute() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* route = qobject_cast<AppContextMenuRoute*>(w); route && route->isVisible())
            return route;
    }
    return nullptr;
}

// Runs a context menu, acting on its route once shown; the outer optional is
// empty when the menu never completed.
std::optional<std::optional<QVariant>> runMenu(QCoro::Task<std::optional<QVariant>> task,
                                               const std::function<void(AppContextMenuRoute*)>& act) {
    // An overload of the imported test::runMenu: a callback that takes a route selects this one.
    // If no route is up the ASSERT leaves the lambda and `act` is not run.
    return test::runMenu(std::move(task), [&] {
        AppContextMenuRoute* route = shownMenuRoute();
        ASSERT_NE(route, nullptr);
        act(route);
    });
}

// The area around the menu acts as a barrier. A press there dismisses the menu even when the
// window was too narrow to show one, while a press on the glass must not.
TEST(AppContextMenuBarrierTest, PressBesideTheMenuClosesItWithNothing) {
    struct Case {
        const char* name;
        QSize window;
        bool menuShown;
    };
    for (const Case& c : {Case{"menu shown", {600, 400}, true}, Case{"too narrow, nothing shown", {14, 300}, false}}) {
        ThemedWindow window(AppThemePreset::liquidGlassLight, c.window);
        bool pressOnMenuKeptIt = false;
        const auto chosen =
            runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(4, 4)), menuItems),
                    [&](AppContextMenuRoute* route) {
                        auto* surface = route->findChild<QWidget*>(QStringLiteral("liquid-glass-context-menu-surface"));
                        EXPECT_EQ(surface != nullptr, c.menuShown) << c.name;
                        // The barrier can be read by assistive technology as the way to dismiss
                        // the menu.
                        EXPECT_EQ(route->accessibleName(), appDismissLabel(&window.widget)) << c.name;
                        if (surface) {
                            // The glass's own padding is part of the menu, not the barrier.
                            auto* menu = qobject_cast<AppGlassMenuPanel*>(surface->parentWidget());
                            ASSERT_NE(menu, nullptr);
                            const QMargins shadow = menu->shadowMargins();
                            // Two pixels inside the visible glass, past the shadow and beside the
                            // entries.
                            QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(shadow.left() + 2, shadow.top() + 2));
                            pressOnMenuKeptIt = route->isVisible();
                        }
                        // Two pixels from the route's far corner, away from the menu at the top
                        // left, so this press meets the barrier.
                        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(route->width() - 2, route->height() - 2));
                    });
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_FALSE(chosen->has_value()) << c.name;
        // In the narrow window there was no menu to press, so the flag keeps its initial false.
        EXPECT_EQ(pressOnMenuKeptIt, c.menuShown) << c.name;
    }
}

// Near the window's bottom the glass itself, not its shadow, keeps to the safe
// area: as many entries as the estimate allows show without scrolling, and a
// longer list scrolls inside it.
TEST(AppContextMenuPlacementTest, GlassHoldsItsEntriesNearTheWindowsBottom) {
    // With the estimate of 48 per entry plus 12, the counts need 156, 300 and 972 pixels of the
    // 384 available. The first two fit and the last has to scroll.
    for (int count : {3, 6, 20}) {
        ThemedWindow window(AppThemePreset::liquidGlassLight, {600, 400});
        QList<AppAdaptivePopupMenuItem> entries;
        for (int i = 0; i < count; ++i)
            entries << appMenuItem(i, QStringLiteral("Entry %1").arg(i));
        runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(599, 399)), entries),
                [&](AppContextMenuRoute* route) {
                    auto* menu = route->findChild<AppGlassMenuPanel*>();
                    ASSERT_NE(menu, nullptr);
                    // Gives the layout a moment to settle before its geometry and scroll range are
                    // read.
                    QTest::qWait(10);
                    const QRect glass =
                        QRect(menu->mapTo(route, QPoint(0, 0)), menu->size()).marginsRemoved(menu->shadowMargins());
                    EXPECT_TRUE(QRect(8, 8, 584, 384).contains(glass)) << count << ": " << glass.x() << "," << glass.y()
                                                                       << " " << glass.width() << "x" << glass.height();
                    EXPECT_EQ(glass.width(), 232) << count;
                    const bool fits = count * 48 + 12 <= 384;
                    // A scroll range of 0 means that nothing is hidden; it must be 0 exactly when
                    // the estimate says that the entries fit.
                    EXPECT_EQ(menu->findChild<QScrollArea*>()->verticalScrollBar()->maximum() == 0, fits) << count;
                    if (fits) {
                        const QWidget* last = menu->buttons().last();
                        EXPECT_TRUE(glass.contains(QRect(last->mapTo(route, QPoint(0, 0)), last->size()))) << count;
                    }
                    // Nothing is chosen in this test, so closing the route is what lets the task
                    // finish.
                    route->close();
                });
    }
}

// The popup button's glass lies inside a padding of 8 from the button's top
// end, 176 to 280 wide, and stays inside the window.
TEST(AppPopupMenuPlacementTest, GlassSitsAtTheButtonsTopEndInsideTheWindow) {
    struct Case {
        const char* name;
        bool atRightEdge;
    };
    for (const Case& c : {Case{"room to the right", false}, Case{"at the window's right edge", true}}) {
        ThemedWindow window(AppThemePreset::liquidGlassDark, {600, 400});
        auto* button = new AppAdaptivePopupMenuButton(menuItems, &window.widget);
        button->adjustSize();
        // Either flush with the right edge, where the menu has to be moved back in, or at 100 with
        // free room beside the button.
        button->move(c.atRightEdge ? 600 - button->width() : 100, 20);
        button->show();
        button->click();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << c.name;
        auto* menu = popup->findChild<AppGlassMenuPanel*>();
        ASSERT_NE(menu, nullptr) << c.name;
        // The popup is a separate window, so both origins are taken in global coordinates and
        // subtracted to get a position within the test window.
        const QRect glass =
            QRect(menu->mapToGlobal(QPoint(0, 0)) - window.widget.mapToGlobal(QPoint(0, 0)), menu->size())
                .marginsRemoved(menu->shadowMargins());
        EXPECT_GE(glass.width(), 176) << c.name;
        EXPECT_LE(glass.width(), 280) << c.name;
        EXPECT_EQ(glass.top(), 20 + 8) << c.name;
        if (c.atRightEdge) {
            // QRect::right is the last column inside: the window ends at 599, and the padding of 8
            // puts the glass at 591.
            EXPECT_EQ(glass.right(), 600 - 1 - 8) << c.name;
        } else {
            EXPECT_EQ(glass.left(), 100 + button->width() + 8) << c.name;
        }
        popup->close();
    }
}

// With motion the scale starts at 0.96 and reaches 1.0; without motion it must be 1.0 from the
// very first moment.
TEST(AppContextMenuTransitionTest, GrowsFromTheTopLeftUnlessMotionIsReduced) {
    for (bool motion : {true, false}) {
        ThemedWindow window(AppThemePreset::liquidGlassDark);
        AppElegantMotionScope::publish(&window.widget, motion);
        auto task = showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(300, 200)), menuItems);
        // The menu is shown before the task first waits: this is the transition's start.
        AppContextMenuRoute* shown = shownMenuRoute();
        ASSERT_NE(shown, nullptr);
        // Read before any event is handled, because a single step of the animation would already
        // change the value.
        const double atStart = shown->scale();
        double later = 0;
        bool itemChosen = false;
        const auto chosen = runMenu(std::move(task), [&](AppContextMenuRoute* route) {
            // 300 ms is enough for the transition to have ended, so the scale must be exactly 1.0
            // from here on.
            QTest::qWait(300);
            later = route->scale();
            auto* item = route->findChild<AppMenuItemButton*>(QStringLiteral("app-menu-item"));
            ASSERT_NE(item, nullptr);
            QTest::mouseClick(item, Qt::LeftButton);
            // Set last, so it also proves that the ASSERT above did not leave the lambda early.
            itemChosen = true;
        });
        EXPECT_NEAR(atStart, motion ? 0.96 : 1.0, 1e-9);
        EXPECT_DOUBLE_EQ(later, 1.0) << motion;
        ASSERT_TRUE(itemChosen);
        ASSERT_TRUE(chosen && chosen->has_value());
        EXPECT_EQ((*chosen)->toString(), QStringLiteral("edit"));
    }
}

TEST(AppAdaptivePopupMenuButtonTest, AnchorShowsTheGivenIconAndTooltipOrTheLocalizedDefaults) {
    const VerdaneIcon moreVert{0xE5D4};
    const VerdaneIcon named = resolveVerdaneIcon(QStringLiteral("material-symbols:account_tree"));
    // Makes sure the lookup found the intended glyph, since the last case would otherwise compare
    // against a wrong icon.
    ASSERT_EQ(named.codePoint, 0xE97Au);
    struct Case {
        const char* name;
        QLocale locale;
        AppAdaptivePopupMenuButton::Options options;
        VerdaneIcon icon;
        QString tooltip;
    };
    const std::vector<Case> cases{
        {"defaults, English", QLocale(QLocale::English), {}, moreVert, QStringLiteral("Show menu")},
        {"defaults, Simplified", QLocale(QLocale::Chinese, QLocale::China), {}, moreVert, QStringLiteral("显示菜单")},
        {"defaults, Traditional", QLocale(QLocale::Chinese, QLocale::Taiwan), {}, moreVert, QStringLiteral("顯示選單")},
        {"given", QLocale(QLocale::English), {QStringLiteral("Sort tags"), named}, named, QStringLiteral("Sort tags")},
    };
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassLight}) {
        for (const Case& c : cases) {
            ThemedWindow window(preset);
            window.widget.setLocale(c.locale);
            auto* button = new AppAdaptivePopupMenuButton(menuItems, c.options, &window.widget);
            // The icon is drawn as a character in an icon font, so the right glyph needs both the
            // right text and the right font family.
            EXPECT_EQ(button->text(), c.icon.text()) << c.name;
            EXPECT_EQ(button->font().family(), verdaneIconFont(c.icon, 24).family()) << c.name;
            EXPECT_EQ(button->toolTip(), c.tooltip) << c.name;
        }
    }
    // A locale change after construction reaches the default tooltip.
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    auto* button = new AppAdaptivePopupMenuButton(menuItems, &window.widget);
    // Set on the window, not on the button: Qt passes a locale change down to child widgets, and
    // the default tooltip has to follow it.
    window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_EQ(button->toolTip(), QStringLiteral("顯示選單"));
}

TEST(AppMenuPopupsTest, PopupsDoNotReplayTheClosingPressOnTheAnchor) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassLight}) {
        ThemedWindow window(preset);
        auto* button = new AppAdaptivePopupMenuButton(menuItems, &window.widget);
        button->move(400, 10);
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->menuOpen()) << int(preset);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << int(preset);
        // Without this attribute Qt may send the press that closed the popup on to the widget
        // below it. On the anchor that press would open the menu again straight away.
        EXPECT_TRUE(popup->testAttribute(Qt::WA_NoMouseReplay)) << int(preset);
        popup->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000));
    }
}

// Assistive technology reads the anchor by its tooltip and hears whether its
// menu is open, in every family.
TEST(AppMenuPopupsTest, AnchorReportsItsNameAndWhetherItsMenuIsOpen) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassLight}) {
        ThemedWindow window(preset);
        window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        auto* button = new AppAdaptivePopupMenuButton(menuItems, &window.widget);
        button->move(400, 10);
        button->show();
        // The same interface is used all through the round, so the later checks show that its
        // state follows the menu and was not fixed when it was queried.
        QAccessibleInterface* anchor = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->text(QAccessible::Name), QStringLiteral("显示菜单")) << int(preset);
        EXPECT_TRUE(anchor->state().expandable);
        EXPECT_FALSE(anchor->state().expanded);
        // Whether the menu is open is told by the state flags alone, so the description stays
        // empty.
        EXPECT_TRUE(button->accessibleDescription().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->menuOpen());
        EXPECT_TRUE(anchor->state().expanded) << int(preset);
        // Expanded and collapsed are separate flags in Qt, so both are checked and must change
        // over together.
        EXPECT_FALSE(anchor->state().collapsed);
        QApplication::activePopupWidget()->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000));
        EXPECT_FALSE(anchor->state().expanded) << int(preset);
        EXPECT_TRUE(anchor->state().collapsed);
    }
}

// Pictures ----------------------------------------------------------------------------

TEST(DialogsAndMenusGalleryTest, RendersTheChangedViewsInEveryPreset) {
    const QString folder = test::galleryFolder();
    // An empty folder name would turn the target into a path at the file system's root.
    ASSERT_FALSE(folder.isEmpty());
    for (const AppThemePresetInfo& info : appThemePresets()) {
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        // With motion off the widgets are drawn in their final state, so a picture cannot catch
        // one halfway through a transition.
        AppElegantMotionScope::publish(&window, false);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(&window);
        auto* grid = new QGridLayout(content);
        const VerdaneIcon deleteIcon{0xE872};
        auto* icon = new QLabel(deleteIcon.text());
        icon->setFont(verdaneIconFont(deleteIcon, 32));
        auto* title = new QLabel(QStringLiteral("Delete this goal?"));
        auto* ok = new QPushButton(QStringLiteral("Delete"));
        ok->setProperty("buttonRole", QStringLiteral("filled"));
        // The dialog takes the left column over both rows; the sheet and the fields share the
        // right one.
        grid->addWidget(new AppAdaptiveAlertDialog({.icon = icon,
                                                    .title = title,
                                                    .content = new QLabel(QStringLiteral("Its milestones go with it.")),
                                                    .actions = {new QPushButton(QStringLiteral("Cancel")), ok},
                                                    .shape = AppCornerRadii::all(8)},
                                                   &window),
                        0, 0, 2, 1);
        grid->setColumnMinimumWidth(0, 460);
        auto* sheetBox = new QWidget(&window);
        auto* sheetLayout = new QVBoxLayout(sheetBox);
        // The stretch takes up the free height above, which pushes the sheet to the bottom of its
        // box.
        sheetLayout->addStretch();
        sheetLayout->addWidget(
            new AppAdaptiveSheetSurface(new QLabel(QStringLiteral("  A sheet with its drag handle")), &window));
        grid->addWidget(sheetBox, 0, 1);
        AppInputDecoration d;
        d.labelText = QStringLiteral("Goal name");
        d.hintText = QStringLiteral("Name your goal");
        d.errorText = QStringLiteral(
            "The name is already taken by another goal of yours, so choose a different name or rename the other goal "
            "first; names are compared without regard to case or spaces at either end, and a name may not be empty.");
        auto* fields = new QWidget(&window);
        fields->setMaximumWidth(380);  // narrow enough for the error to need its three lines
        auto* fieldsLayout = new QVBoxLayout(fields);
        fieldsLayout->addWidget(new AppAdaptiveFieldLabel(
            QStringLiteral("Goal name"),
            new AppInputDecorator(new QLineEdit, appAdaptiveInputDecoration(&window, d), &window), true, &window));
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new AppAdaptivePopupMenuButton(menuItems, &window));
        buttons->addWidget(new AppAdaptivePopupMenuButton(
            menuItems, {QStringLiteral("Sort"), resolveVerdaneIcon(QStringLiteral("material-symbols:account_tree"))},
            &window));
        buttons->addStretch();
        fieldsLayout->addLayout(buttons);
        fieldsLayout->addStretch();
        grid->addWidget(fields, 1, 1);
        outer->addWidget(new AppThemeBackdrop(content));
        window.resize(1100, 620);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Leaves time for pending layout and paint events before the window is grabbed.
        QTest::qWait(20);
        const QImage shot = window.grab().toImage();
        // Each preset has its own storage value in the file name, so the pictures do not replace
        // one another.
        const QString path =
            folder + QStringLiteral("/dialogs-and-menus-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // Two pixels in from the bottom-right corner lies outside the dialog, sheet and fields, so
        // the scheme's plain surface colour must show there. rgb() leaves transparency out of the
        // comparison.
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(),
                  AppTheme::of(&window)->scheme.surface.rgb());
    }
}

}  // namespace
}  // namespace verdane
