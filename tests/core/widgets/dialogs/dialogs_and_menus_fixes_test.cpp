// Barrier presses on dialogs, sheets and context menus, the context menu's
// entrance, the menu button's anchor, the pointer record of every device, the
// alert dialog's glass entrance, icon colour and classic shape, and the input
// decoration.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "tests/support/widget_fixture.h"
#include "tests/support/gallery.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::ThemedWindow;

// Both families, each in light and dark. Tests loop over this list when a rule must hold in every
// preset, and print the preset's number on failure.
constexpr AppThemePreset allPresets[] = {AppThemePreset::classicLight, AppThemePreset::classicDark,
                                         AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark};

// Picks the expected outcome where the two families differ, such as the sheet handle's object name
// or whether an alert dialog has an entrance. A preset that is not listed here counts as classic.
bool isGlass(AppThemePreset preset) {
    return preset == AppThemePreset::liquidGlassLight || preset == AppThemePreset::liquidGlassDark;
}

// An alert dialog whose OK closes it with 7.
QWidget* okPage() {
    auto* ok = new QPushButton(QStringLiteral("OK"));
    // The barrier test finds this button through the route by its object name, because the page
    // function hands back only the dialog.
    ok->setObjectName(QStringLiteral("ok"));
    auto* dialog = new AppAdaptiveAlertDialog(
        {.title = QStringLiteral("Delete?"), .content = new QLabel(QStringLiteral("It cannot be undone.")), .actions = {ok}});
    // The dialog is the connection's context object, so the lambda with its raw dialog pointer is
    // disconnected when the dialog is destroyed. The 7 becomes the dialog's result, which tells a
    // close through OK from a dismissal, whose result is empty.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, 7); });
    return dialog;
}

// Where a person presses beside the page: the window's corner, or the inset
// padding just left of the alert dialog's panel.
enum class Beside { corner, inset };

// Returns the point in the route's own coordinates, because the clicks are sent to the route. The
// inset point lies 10 pixels left of the panel's left edge at half its height: for a panel at x
// 100 and 200 tall it is 90 across and 100 below the panel's top.
QPoint besidePoint(AppDialogRoute* route, Beside where) {
    if (where == Beside::corner) {
        return {3, 3};
    }
    auto* dialog = qobject_cast<AppAdaptiveAlertDialog*>(route->page());
    EXPECT_NE(dialog, nullptr);
    return dialog->panel()->mapTo(route, QPoint(-10, dialog->panel()->height() / 2));
}

// Runs 4 presets with 2 barrier settings and 2 press positions, 16 dialogs in all, each in a fresh
// window so that no route is left over from the case before.
TEST(AppDialogBarrierTest, PressBesideTheDialogDismissesOnlyWhenBarrierDismissible) {
    for (AppThemePreset preset : allPresets) {
        for (bool dismissible : {true, false}) {
            for (Beside where : {Beside::corner, Beside::inset}) {
                const std::string name = std::to_string(int(preset)) + (dismissible ? " dismissible" : " kept") +
                                         (where == Beside::corner ? " corner" : " inset");
                ThemedWindow window(preset);
                bool stayed = false;
                const auto value = test::runDialog<QVariant>(
                    showAppAnchoredDialog(&window.widget, okPage, {.barrierDismissible = dismissible}),
                    [&](AppDialogRoute* route) {
                        QTest::mouseClick(route, Qt::LeftButton, {}, besidePoint(route, where));
                        // Read straight after the press. A route that is still visible but already
                        // closing counts as dismissed, so an exit transition does not pass for a
                        // dialog that stayed.
                        stayed = route->isVisible() && !route->closing();
                        // Only a dialog that stayed is pressed further. It needs the OK press to
                        // finish with a value; one that was dismissed is already on its way out.
                        if (stayed) {
                            // A press on the panel itself never dismisses.
                            auto* dialog = qobject_cast<AppAdaptiveAlertDialog*>(route->page());
                            QTest::mouseClick(dialog->panel(), Qt::LeftButton, {}, QPoint(4, 4));
                            EXPECT_FALSE(route->closing()) << name;
                            QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
                        }
                    });
                // With a dismissible barrier the dialog must not have stayed and the result is
                // empty. Otherwise it stayed and the result holds the value from OK, so both
                // checks compare with the negated flag.
                EXPECT_EQ(stayed, !dismissible) << name;
                EXPECT_EQ(value.has_value(), !dismissible) << name;
            }
        }
    }
}

TEST(AppDialogBarrierTest, PressAboveTheSheetDismissesItAndItsHandleCarriesTheDismissLabel) {
    for (AppThemePreset preset : allPresets) {
        ThemedWindow window(preset);
        // Set before the sheet is shown, so the handle's label is expected in Traditional Chinese
        // rather than in English.
        window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
        const char* handleKey = isGlass(preset) ? "adaptive-liquid-sheet-drag-handle" : "app-sheet-drag-handle";
        QString label;
        const auto value = test::runDialog<QVariant>(
            showAppAdaptiveModalBottomSheet(&window.widget, [] { return new QLabel(QStringLiteral("sheet")); }),
            [&](AppDialogRoute* route) {
                auto* handle = route->findChild<QPushButton*>(QLatin1String(handleKey));
                // A failed ASSERT inside the lambda leaves only the lambda. The label then stays
                // empty, and the comparison after the dialog fails as well.
                ASSERT_NE(handle, nullptr) << int(preset);
                EXPECT_EQ(handle->height(), 48);
                // Copied while the route is still alive, because the next press ends the sheet and
                // the handle with it.
                label = handle->accessibleName();
                // Five pixels below the route's top edge, in the middle: a point above the sheet,
                // so the press lands on the barrier.
                QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(route->width() / 2, 5));
            });
        EXPECT_FALSE(value.has_value());
        EXPECT_EQ(label, QStringLiteral("關閉")) << int(preset);
    }
}

// The counterpart to the press above the sheet: here the handle itself is the way out, and the
// result is empty in the same way. No locale is set, and the expected label is the English one.
TEST(AppDialogBarrierTest, ClassicSheetHandleClosesTheSheet) {
    ThemedWindow window(AppThemePreset::classicDark);
    bool pressed = false;
    const auto value = test::runDialog<QVariant>(
        showAppAdaptiveModalBottomSheet(&window.widget, [] { return new QLabel(QStringLiteral("sheet")); }),
        [&](AppDialogRoute* route) {
            auto* handle = route->findChild<QPushButton*>(QStringLiteral("app-sheet-drag-handle"));
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(handle->accessibleName(), QStringLiteral("Dismiss"));
            QTest::mouseClick(handle, Qt::LeftButton);
            // Reached only when the handle was found and clicked. Without this flag a sheet that
            // ended for another reason would also give an empty result and let the test pass.
            pressed = true;
        });
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(value.has_value());
}

// Context menus --------------------------------------------------------------

const QList<AppAdaptivePopupMenuItem> menuItems{
    appMenuItem(QStringLiteral("edit"), QStringLiteral("Edit")),
    appMenuItem(QStringLiteral("delete"), QStringLiteral("Delete")),
};

// Context menu routes are top-level widgets, so they are searched for among the application's
// windows and not among the test window's children. The visibility check passes over a route that
// is hidden but not yet deleted. Returns null when no menu is shown.
AppContextMenuRoute* shownMenuRoute() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* route = qobject_cast<AppContextMenuRoute*>(w); route && route->isVisible()) return route;
    }
    return nullptr;
}

// Runs a context menu, acting on its route once shown; the outer optional is
// empty when the menu never completed.
std::optional<std::optional<QVariant>> runMenu(QCoro::Task<std::optional<QVariant>> task,
                                               const std::function<void(AppContextMenuRoute*)>& act) {
    // The route is looked up inside the callback, once the menu is up. If there is none, the
    // ASSERT leaves the lambda before the action could receive a null pointer.
    return test::runMenu(std::move(task), [&] {
        AppContextMenuRoute* route = shownMenuRoute();
        ASSERT_NE(route, nullptr);
        act(route);
    });
}

TEST(AppContextMenuBarrierTest, PressBesideTheMenuClosesItWithNothing) {
    struct Case {
        const char* name;
        QSize window;
        // Whether a menu surface is expected. In the narrow case the route still opens with its
        // barrier and label, but holds no surface.
        bool menuShown;
    };
    // A window 14 wide cannot hold a menu: the margin of 8 on each side that the placement test
    // below checks would already take 16.
    for (const Case& c : {Case{"menu shown", {600, 400}, true}, Case{"too narrow, nothing shown", {14, 300}, false}}) {
        ThemedWindow window(AppThemePreset::liquidGlassLight, c.window);
        bool pressOnMenuKeptIt = false;
        const auto chosen = runMenu(
            showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(4, 4)), menuItems),
            [&](AppContextMenuRoute* route) {
                auto* surface = route->findChild<QWidget*>(QStringLiteral("liquid-glass-context-menu-surface"));
                EXPECT_EQ(surface != nullptr, c.menuShown) << c.name;
                EXPECT_EQ(route->accessibleName(), appDismissLabel(&window.widget)) << c.name;
                // In the narrow case this block is skipped and the flag stays false, which is what
                // the final comparison with the expected menu state wants.
                if (surface) {
                    // The glass's own padding is part of the menu, not the barrier.
                    auto* menu = qobject_cast<AppGlassMenuPanel*>(surface->parentWidget());
                    ASSERT_NE(menu, nullptr);
                    // The panel widget is larger than the visible glass by its shadow margins.
                    // Adding 2 to the left and top margins puts the press just inside the glass,
                    // on its padding and not on its shadow.
                    const QMargins shadow = menu->shadowMargins();
                    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(shadow.left() + 2, shadow.top() + 2));
                    pressOnMenuKeptIt = route->isVisible();
                }
                // Two pixels in from the route's far corner, well away from a menu opened near the
                // window's top left.
                QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(route->width() - 2, route->height() - 2));
            });
        // The outer optional says that the menu completed at all, the inner one that something was
        // chosen. A press on the barrier must complete the menu with an empty choice.
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_FALSE(chosen->has_value()) << c.name;
        EXPECT_EQ(pressOnMenuKeptIt, c.menuShown) << c.name;
    }
}

// Near the window's bottom the glass itself, not its shadow, keeps to the safe
// area: as many entries as the estimate allows show without scrolling, and a
// longer list scrolls inside it.
TEST(AppContextMenuPlacementTest, GlassHoldsItsEntriesNearTheWindowsBottom) {
    // By the estimate below, 3 entries need 3 * 48 + 12 = 156 and 6 need 300, both within 384. 20
    // entries need 972 and have to scroll.
    for (int count : {3, 6, 20}) {
        ThemedWindow window(AppThemePreset::liquidGlassLight, {600, 400});
        QList<AppAdaptivePopupMenuItem> entries;
        for (int i = 0; i < count; ++i) entries << appMenuItem(i, QStringLiteral("Entry %1").arg(i));
        // The menu is asked for at the last pixel of a 600 by 400 window, so it has to move up and
        // left to stay inside.
        runMenu(showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(599, 399)), entries),
                [&](AppContextMenuRoute* route) {
                    auto* menu = route->findChild<AppGlassMenuPanel*>();
                    ASSERT_NE(menu, nullptr);
                    // Lets the event loop run, so pending layout work is done before the geometry
                    // is read.
                    QTest::qWait(10);
                    // The menu's rectangle in the route's coordinates, with the shadow taken off.
                    // Only the visible glass must keep to the safe area; the shadow may reach
                    // beyond it.
                    const QRect glass =
                        QRect(menu->mapTo(route, QPoint(0, 0)), menu->size()).marginsRemoved(menu->shadowMargins());
                    // The window less 8 on each side: 600 - 16 = 584 wide and 400 - 16 = 384 high.
                    EXPECT_TRUE(QRect(8, 8, 584, 384).contains(glass))
                        << count << ": " << glass.x() << "," << glass.y() << " " << glass.width() << "x" << glass.height();
                    EXPECT_EQ(glass.width(), 232) << count;
                    const bool fits = count * 48 + 12 <= 384;
                    // A scroll bar whose maximum is 0 has nothing to scroll. The comparison works
                    // both ways: a list that fits must not scroll, and one that does not fit must.
                    EXPECT_EQ(menu->findChild<QScrollArea*>()->verticalScrollBar()->maximum() == 0, fits) << count;
                    // For a list that fits, the last entry must also lie wholly on the glass,
                    // which an entry cut off at the lower edge would not.
                    if (fits) {
                        const QWidget* last = menu->buttons().last();
                        EXPECT_TRUE(glass.contains(QRect(last->mapTo(route, QPoint(0, 0)), last->size()))) << count;
                    }
                    // Nothing is chosen here, so the route is closed by hand to let the menu's
                    // task finish.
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
        // In the edge case the button's right side meets the window's, which leaves no room for
        // the glass beside it. The button's width is known here because it was adjusted to its
        // content first.
        button->move(c.atRightEdge ? 600 - button->width() : 100, 20);
        button->show();
        // The click returns with the menu still open, so its geometry can be read while it is the
        // application's active popup.
        button->click();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << c.name;
        auto* menu = popup->findChild<AppGlassMenuPanel*>();
        ASSERT_NE(menu, nullptr) << c.name;
        // The popup is a window of its own and the test window is not its ancestor, so the
        // position is taken through global coordinates and turned back into the window's. The
        // shadow is then removed, as in the context menu test.
        const QRect glass = QRect(menu->mapToGlobal(QPoint(0, 0)) - window.widget.mapToGlobal(QPoint(0, 0)), menu->size())
                                .marginsRemoved(menu->shadowMargins());
        EXPECT_GE(glass.width(), 176) << c.name;
        EXPECT_LE(glass.width(), 280) << c.name;
        EXPECT_EQ(glass.top(), 20 + 8) << c.name;
        if (c.atRightEdge) {
            // QRect's right is the last pixel inside, left + width - 1. Glass that ends 8 pixels
            // before the window's edge at 600 therefore has its right at 591.
            EXPECT_EQ(glass.right(), 600 - 1 - 8) << c.name;
        } else {
            // With room to spare the glass starts past the button's end: its left at 100, plus the
            // button's width, plus the padding of 8.
            EXPECT_EQ(glass.left(), 100 + button->width() + 8) << c.name;
        }
        popup->close();
    }
}

TEST(AppContextMenuTransitionTest, GrowsFromTheTopLeftUnlessMotionIsReduced) {
    for (bool motion : {true, false}) {
        ThemedWindow window(AppThemePreset::liquidGlassDark);
        // Published before the menu is made, so the setting is in place when the entrance begins.
        AppElegantMotionScope::publish(&window.widget, motion);
        auto task = showAppAdaptiveContextMenu(&window.widget, window.widget.mapToGlobal(QPoint(300, 200)), menuItems);
        // The menu is shown before the task first waits: this is the transition's start.
        AppContextMenuRoute* shown = shownMenuRoute();
        ASSERT_NE(shown, nullptr);
        // Taken before the event loop runs again, so the transition has not moved on from its
        // first value.
        const double atStart = shown->scale();
        double later = 0;
        bool itemChosen = false;
        const auto chosen = runMenu(std::move(task), [&](AppContextMenuRoute* route) {
            // Long enough for the entrance to have ended, so the scale is expected to be exactly 1
            // with motion and without it.
            QTest::qWait(300);
            later = route->scale();
            auto* item = route->findChild<AppMenuItemButton*>(QStringLiteral("app-menu-item"));
            ASSERT_NE(item, nullptr);
            // Choosing an entry ends the menu with that entry's value. The expected result is
            // "edit", the value of the first entry.
            QTest::mouseClick(item, Qt::LeftButton);
            itemChosen = true;
        });
        // With motion the menu starts at 96 percent of its size and grows to full size. With
        // motion reduced it has its full size from the start, so there is nothing to animate.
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
    // Settles the name lookup first. If the icon name stopped resolving, the test stops here and
    // does not blame the button for a wrong glyph.
    ASSERT_EQ(named.codePoint, 0xE97Au);
    struct Case {
        const char* name;
        QLocale locale;
        // Empty options leave both the icon and the tooltip to the button's defaults; the last
        // case gives both.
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
            // The icon is drawn as text, so the right glyph needs both the right character and the
            // right font family, which the next check covers.
            EXPECT_EQ(button->text(), c.icon.text()) << c.name;
            EXPECT_EQ(button->font().family(), verdaneIconFont(c.icon, 24).family()) << c.name;
            EXPECT_EQ(button->toolTip(), c.tooltip) << c.name;
        }
    }
    // A locale change after construction reaches the default tooltip.
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    auto* button = new AppAdaptivePopupMenuButton(menuItems, &window.widget);
    // The button already exists at this point. Qt hands a parent's locale on to children that have
    // none of their own, so the button has to refresh its tooltip when that change arrives.
    window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
    EXPECT_EQ(button->toolTip(), QStringLiteral("顯示選單"));
}

// The press that closes a popup can be replayed to the widget beneath it. On the anchor, that
// replay would open the menu again just as the user meant to close it, so the popup must carry the
// attribute that stops it.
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
        EXPECT_TRUE(popup->testAttribute(Qt::WA_NoMouseReplay)) << int(preset);
        popup->close();
        // The button may learn of the close a little after the popup is gone, so its state is
        // waited for, up to a second.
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
        // The interface belongs to Qt's accessibility cache and is not deleted here. One pointer
        // serves the whole round, while each state call asks the button afresh.
        QAccessibleInterface* anchor = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->text(QAccessible::Name), QStringLiteral("显示菜单")) << int(preset);
        EXPECT_TRUE(anchor->state().expandable);
        EXPECT_FALSE(anchor->state().expanded);
        // The tooltip already serves as the name; repeated as the description, it would be read
        // out twice.
        EXPECT_TRUE(button->accessibleDescription().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->menuOpen());
        EXPECT_TRUE(anchor->state().expanded) << int(preset);
        EXPECT_FALSE(anchor->state().collapsed);
        QApplication::activePopupWidget()->close();
        // The closed state can only be checked once the button has noticed that its popup ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !button->menuOpen(); }, 1000));
        EXPECT_FALSE(anchor->state().expanded) << int(preset);
        EXPECT_TRUE(anchor->state().collapsed);
    }
}

// Pointer record --------------------------------------------------------------

// Takes touch points itself, so no mouse press is made from them.
class TouchTarget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
            event->type() == QEvent::TouchEnd) {
            // Accepting the touch keeps Qt from turning it into mouse events, and accepting the
            // begin is what makes the later updates and the end arrive here. A recorded origin
            // must therefore come from the touch itself.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

TEST(AppDialogInteractionTrackerTest, RecordsPressesOfEveryDevice) {
    // Kept alive for the whole test, though nothing is called on the object. The recorded origin
    // is read through the class's static takeRecentOrigin.
    AppDialogInteractionTracker tracker;
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    auto* target = new TouchTarget(&window.widget);
    // Without this attribute Qt does not deliver touch events to a widget.
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    target->setGeometry(50, 50, 300, 200);
    target->show();
    static QPointingDevice* touchscreen = QTest::createTouchDevice();
    AppDialogInteractionTracker::takeRecentOrigin();  // whatever an earlier press left
    struct Case {
        const char* name;
        // The press position in the target's coordinates; the record is expected in global ones.
        // With the target at (50, 50), the touch at (40, 30) is at (90, 80) in the window.
        QPoint local;
        std::function<void(QPoint)> press;
    };
    const std::vector<Case> cases{
        {"touch", {40, 30},
         [&](QPoint p) {
             // Each statement sends one touch event: the temporary sequence is committed when it
             // is destroyed at the end of the statement. Positions are relative to the window it
             // is sent to, hence the mapping from the target.
             QTest::touchEvent(&window.widget, touchscreen).press(0, target->mapTo(&window.widget, p));
             QTest::touchEvent(&window.widget, touchscreen).release(0, target->mapTo(&window.widget, p));
         }},
        {"second finger", {120, 90},
         [&](QPoint p) {
             // The first finger goes down at (5, 5) and stays there while the second presses at
             // the case's point. The record must hold the second finger's place, so a later press
             // replaces the earlier one.
             const QPoint first = target->mapTo(&window.widget, QPoint(5, 5));
             QTest::touchEvent(&window.widget, touchscreen).press(0, first);
             QTest::touchEvent(&window.widget, touchscreen).stationary(0).press(1, target->mapTo(&window.widget, p));
             QTest::touchEvent(&window.widget, touchscreen).release(0, first).release(1, target->mapTo(&window.widget, p));
         }},
        {"tablet", {70, 20},
         [&](QPoint p) {
             // Sent straight to the target with a pen pressure of 0.5. No mouse event is made
             // alongside it, so the origin must come from the tablet press.
             QTabletEvent press(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(), QPointF(p),
                                QPointF(target->mapToGlobal(p)), 0.5, 0, 0, 0, 0, 0, {}, Qt::LeftButton, Qt::LeftButton);
             QCoreApplication::sendEvent(target, &press);
         }},
        {"double-click press", {10, 150},
         [&](QPoint p) {
             // Qt reports the second of two quick presses as a double-click event and not as a
             // press, so it has to be recorded too. The right button shows that the record is not
             // tied to the left one.
             QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(p), QPointF(target->mapToGlobal(p)), Qt::RightButton,
                               Qt::RightButton, {});
             QCoreApplication::sendEvent(target, &press);
         }},
    };
    for (const Case& c : cases) {
        // Taking the origin also clears it. Were the previous case's origin still there, this case
        // could pass without its press having been recorded.
        EXPECT_FALSE(AppDialogInteractionTracker::takeRecentOrigin().has_value()) << c.name;
        c.press(c.local);
        const auto origin = AppDialogInteractionTracker::takeRecentOrigin();
        ASSERT_TRUE(origin.has_value()) << c.name;
        EXPECT_EQ(*origin, target->mapToGlobal(c.local)) << c.name;
    }
}

// Alert dialog ------------------------------------------------------------------

TEST(AppAdaptiveAlertDialogFixesTest, GlassDialogEntersThroughTheEntranceWithAPrimaryIconAndAViewTitle) {
    for (AppThemePreset preset : allPresets) {
        ThemedWindow window(preset);
        // A solid block fills the middle of its glyph, so the centre pixel read further down shows
        // the icon's own colour and not the background.
        auto* icon = new QLabel(QStringLiteral("█"));
        QFont big = icon->font();
        big.setPixelSize(40);
        icon->setFont(big);
        auto* title = new QLabel(QStringLiteral("A title view"));
        title->setObjectName(QStringLiteral("custom-title"));
        auto* dialog = new AppAdaptiveAlertDialog({.icon = icon, .title = title}, &window.widget);
        dialog->resize(500, 300);
        dialog->show();
        QTest::qWait(10);
        // The given title view must itself be in the dialog, not a label made from its text, and
        // must take the theme's title weight.
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("custom-title")), title);
        EXPECT_EQ(title->font().weight(), QFont::Weight(AppTheme::of(&window.widget)->dialogTitleWeight));
        auto* entrance = dialog->findChild<AppAdaptiveDialogEntrance*>();
        // Only the glass family wraps its panel in an entrance; a classic dialog must have none.
        EXPECT_EQ(entrance != nullptr, isGlass(preset)) << int(preset);
        if (entrance) {
            // On glass the entrance is the panel, so anything that measures the panel measures the
            // entrance, with the glass surface inside it.
            EXPECT_EQ(entrance, dialog->panel());
            EXPECT_NE(entrance->findChild<AppGlassSurface*>(QStringLiteral("adaptive-liquid-dialog-surface")), nullptr);
        }
        if (isGlass(preset)) {
            const QImage glyph = icon->grab().toImage();
            // The label was given no colour of its own, so the scheme's primary colour must come
            // from the dialog.
            EXPECT_EQ(glyph.pixelColor(glyph.width() / 2, glyph.height() / 2).rgb(),
                      AppTheme::of(&window.widget)->scheme.primary.rgb());
        }
        delete dialog;
    }
}

TEST(AppAdaptiveAlertDialogFixesTest, ClassicShapeAndConstraintsShapeThePanel) {
    ThemedWindow window(AppThemePreset::classicLight);
    struct Case {
        const char* name;
        std::optional<AppCornerRadii> shape;
        std::optional<AppBoxConstraints> constraints;
        int minWidth;
        // Whether the pixel just inside the panel's top left corner shows the panel's colour. With
        // square corners it does; a rounded corner leaves it outside the shape.
        bool cornerFilled;
    };
    const std::vector<Case> cases{
        {"defaults", std::nullopt, std::nullopt, 280, false},
        {"square corners", AppCornerRadii::all(0), std::nullopt, 280, true},
        {"wide", std::nullopt, AppBoxConstraints{.minWidth = 420, .maxWidth = 440}, 420, false},
    };
    const QColor panelColor = AppTheme::of(&window.widget)->scheme.surfaceContainerLowest;
    for (const Case& c : cases) {
        // Declared after the window that is its parent, so it is destroyed first and drops out of
        // the window's children. In the reverse order the window would delete an object on the
        // stack.
        AppAdaptiveAlertDialog dialog({.title = QStringLiteral("t"), .content = new QLabel(QStringLiteral("x")),
                                       .shape = c.shape, .constraints = c.constraints},
                                      &window.widget);
        // Wide enough for the case that asks for 420 to 440, so the constraints and not the
        // dialog's size decide the panel's width.
        dialog.resize(800, 400);
        dialog.show();
        QTest::qWait(10);
        const QRect panel = dialog.panel()->geometry();
        EXPECT_GE(panel.width(), c.minWidth) << c.name;
        if (c.constraints) {
            EXPECT_LE(panel.width(), c.constraints->maxWidth) << c.name;
        }
        const QImage shot = dialog.grab().toImage();
        const QColor corner = shot.pixelColor(panel.topLeft() + QPoint(1, 1));
        // The colour's rgb leaves transparency out, so alpha is compared on its own: only an
        // opaque pixel of the panel's colour counts as filled.
        EXPECT_EQ(corner.rgb() == panelColor.rgb() && corner.alpha() == 255, c.cornerFilled) << c.name;
        EXPECT_EQ(shot.pixelColor(panel.center()).rgb(), panelColor.rgb()) << c.name;
    }
}

// Content taller than the panel shrinks with it; only a scrollable one moves
// under the wheel.
TEST(AppAdaptiveAlertDialogFixesTest, TallContentScrollsOnlyWhenScrollable) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        for (bool scrollable : {false, true}) {
            const std::string name = std::to_string(int(preset)) + (scrollable ? " scrollable" : " fixed");
            ThemedWindow window(preset);
            // Eighty lines are far taller than the dialog's 400 pixels, so the content has to be
            // held down by the panel in both cases.
            auto* content = new QLabel(QStringLiteral("line\n").repeated(80));
            auto* ok = new QPushButton(QStringLiteral("OK"));
            AppAdaptiveAlertDialog dialog(
                {.title = QStringLiteral("Tall"), .content = content, .actions = {ok}, .scrollable = scrollable},
                &window.widget);
            dialog.resize(600, 400);
            dialog.show();
            QTest::qWait(10);
            // However tall the content is, the panel must end within the dialog, and the OK button
            // must stay visible.
            EXPECT_LE(dialog.panel()->geometry().bottom(), 400) << name;
            EXPECT_TRUE(ok->isVisible()) << name;
            EXPECT_GT(ok->mapTo(&dialog, QPoint(0, 0)).y() + ok->height(), 0) << name;
            // Measured in the dialog's coordinates, where scrolling shows as movement: when the
            // view scrolls down, the content's top moves up and its y gets smaller.
            const QPoint before = content->mapTo(&dialog, QPoint(0, 0));
            // A wheel turn of -480 is four notches of 120 downwards. It is sent to the content; a
            // label does not use it, so Qt passes it on to the parents, where a scroll area would
            // take it.
            QWheelEvent wheel(QPointF(content->rect().center()), QPointF(content->mapToGlobal(content->rect().center())),
                              QPoint(), QPoint(0, -480), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(content, &wheel);
            // Page Down is tried as well, so fixed content has to stay put under the keyboard and
            // not only under the wheel.
            QTest::keyClick(content->parentWidget(), Qt::Key_PageDown);
            const QPoint after = content->mapTo(&dialog, QPoint(0, 0));
            // One check covers both cases: scrollable content must have moved up, and fixed
            // content must not have.
            EXPECT_EQ(after.y() < before.y(), scrollable) << name;
        }
    }
}

TEST(AppAnchoredDialogFixesTest, BarrierCarriesTheDismissLabelAndARemovedAnchorFallsBack) {
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* anchor = new QPushButton(QStringLiteral("anchor"), &window.widget);
    AppAnchoredDialogOptions options{.anchor = anchor};
    // The options still refer to the anchor when it is deleted, as happens when a list entry
    // vanishes before its dialog opens. The anchor rectangle must then be empty, and the dialog
    // must open without it.
    delete anchor;
    EXPECT_EQ(appDialogAnchorRect(options.anchor), std::nullopt);
    QString barrierName;
    const auto value = test::runDialog<QVariant>(showAppAnchoredDialog(&window.widget, okPage, options),
                                                 [&](AppDialogRoute* route) {
                                                     // Read before the press, while the route that
                                                     // carries the name still exists.
                                                     barrierName = route->accessibleName();
                                                     // The options leave the barrier setting at its
                                                     // default, and a press in the corner is expected to
                                                     // dismiss the dialog with an empty result.
                                                     QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
                                                 });
    EXPECT_EQ(barrierName, QStringLiteral("关闭"));
    EXPECT_FALSE(value.has_value());
}

// Input decoration ----------------------------------------------------------------

TEST(AppAdaptiveInputDecorationTest, LabelErrorLinesAndBordersFollowTheFamilyAndTheTheme) {
    // Radius 3, magenta and width 5 are unlike any border expected below, so a caller's border
    // that slipped through would show at once. The yellow fill serves the same end.
    const AppInputBorder callerBorder{3, {QColor(Qt::magenta), 5}};
    struct Case {
        const char* name;
        AppThemePreset preset;
        std::optional<QString> label;
        std::optional<int> errorMaxLines;
        // An empty string and no value mean different things here. On glass a given label comes
        // back present but empty, while a label that was never given stays unset.
        std::optional<QString> expectedLabel;
        AppFloatingLabelBehavior expectedFloating;
        // The caller's count when there is one, otherwise 3, in both families.
        int expectedLines;
    };
    const std::vector<Case> cases{
        {"glass with label", AppThemePreset::liquidGlassLight, QStringLiteral("Title"), std::nullopt, QString(),
         AppFloatingLabelBehavior::never, 3},
        {"glass, one error line", AppThemePreset::liquidGlassDark, QStringLiteral("Title"), 1, QString(),
         AppFloatingLabelBehavior::never, 1},
        {"glass without label", AppThemePreset::liquidGlassLight, std::nullopt, 5, std::nullopt,
         AppFloatingLabelBehavior::automatic, 5},
        {"classic keeps the label", AppThemePreset::classicLight, QStringLiteral("Title"), std::nullopt,
         QStringLiteral("Title"), AppFloatingLabelBehavior::automatic, 3},
        {"classic without label", AppThemePreset::classicDark, std::nullopt, 1, std::nullopt,
         AppFloatingLabelBehavior::automatic, 1},
    };
    for (const Case& c : cases) {
        ThemedWindow window(c.preset);
        const auto theme = AppTheme::of(&window.widget);
        AppInputDecoration given;
        given.labelText = c.label;
        given.errorMaxLines = c.errorMaxLines;
        given.focusedBorder = callerBorder;
        given.fillColor = QColor(Qt::yellow);
        given.hoverColor = QColor(Qt::cyan);
        const AppInputDecoration d = appAdaptiveInputDecoration(&window.widget, given);
        EXPECT_EQ(d.labelText, c.expectedLabel) << c.name;
        EXPECT_EQ(d.floatingLabelBehavior, c.expectedFloating) << c.name;
        EXPECT_EQ(d.errorMaxLines, c.expectedLines) << c.name;
        // The theme's fill and borders replace the caller's; hover stays the caller's.
        EXPECT_EQ(d.filled, true) << c.name;
        EXPECT_EQ(d.fillColor, theme->inputFill(false)) << c.name;
        EXPECT_EQ(d.focusedBorder, (AppInputBorder{16, {theme->scheme.primary, 2}})) << c.name;
        EXPECT_EQ(d.errorBorder, (AppInputBorder{16, {theme->scheme.error, 1}})) << c.name;
        EXPECT_EQ(d.focusedErrorBorder, (AppInputBorder{16, {theme->scheme.error, 2}})) << c.name;
        ASSERT_TRUE(d.enabledBorder.has_value());
        // The border at rest exists and keeps its shape, but its line has no width.
        EXPECT_EQ(d.enabledBorder->side.width, 0) << c.name;
        EXPECT_EQ(d.hoverColor, QColor(Qt::cyan)) << c.name;
    }
}

// Lays the text out again at the label's inner width, in a box too tall to limit it, and divides
// the height by the line spacing. With a spacing of 15, a height of 45 gives 3 lines.
int wrappedLineCount(const QLabel* label) {
    const QFontMetrics metrics(label->font());
    const int width = label->contentsRect().width();
    return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, label->text()).height() /
           metrics.lineSpacing();
}

TEST(AppInputDecoratorTest, ErrorTextKeepsToItsLineCount) {
    const QString longError = QStringLiteral(
        "The name is already taken by another goal of yours, so choose a different name or rename the other goal "
        "first; names are compared without regard to case or spaces at either end.");
    struct Case {
        const char* name;
        AppThemePreset preset;
        std::optional<int> callerLines;
        // Whether the decoration goes through the adaptive step first. That step supplies the 3
        // lines for an unset count; a decorator given the plain decoration falls back to 1.
        bool adapted;
        int expectedLines;
    };
    const std::vector<Case> cases{
        {"adapted, unset: 3", AppThemePreset::liquidGlassLight, std::nullopt, true, 3},
        {"adapted, caller's 1", AppThemePreset::classicLight, 1, true, 1},
        {"adapted, caller's 2", AppThemePreset::classicDark, 2, true, 2},
        {"not adapted, unset: 1", AppThemePreset::classicLight, std::nullopt, false, 1},
    };
    for (const Case& c : cases) {
        ThemedWindow window(c.preset);
        AppInputDecoration d;
        d.labelText = QStringLiteral("Goal name");
        d.hintText = QStringLiteral("Name your goal");
        d.errorText = longError;
        d.errorMaxLines = c.callerLines;
        if (c.adapted) d = appAdaptiveInputDecoration(&window.widget, d);
        auto* field = new QLineEdit;
        auto* decorator = new AppInputDecorator(field, d, &window.widget);
        // At 240 wide the long error needs more lines than any case allows, so it has to be cut in
        // each of them.
        decorator->setGeometry(10, 10, 240, 200);
        decorator->show();
        QTest::qWait(10);
        QLabel* error = decorator->error();
        ASSERT_TRUE(error->isVisible()) << c.name;
        EXPECT_EQ(wrappedLineCount(error), c.expectedLines) << c.name;
        // The cut is marked with an ellipsis, while the accessible name keeps the full message for
        // assistive technology.
        EXPECT_TRUE(error->text().endsWith(QChar(0x2026))) << c.name;
        EXPECT_EQ(error->accessibleName(), longError) << c.name;
        // On the glass family the label stands above the field elsewhere; on
        // the classic family it rests in the empty field, the hint hidden.
        const bool labelInside = !(c.adapted && isGlass(c.preset));
        EXPECT_EQ(decorator->label()->isVisible(), labelInside) << c.name;
        EXPECT_EQ(field->placeholderText(), labelInside ? QString() : QStringLiteral("Name your goal")) << c.name;
        // A short error is shown whole; none hides the line.
        d.errorText = QStringLiteral("Required");
        decorator->setDecoration(d);
        // The pointer taken before the update is used again, so a new decoration must change the
        // existing error label and not replace it.
        EXPECT_EQ(error->text(), QStringLiteral("Required")) << c.name;
        // No value, not an empty string, is what says that there is no error.
        d.errorText.reset();
        decorator->setDecoration(d);
        EXPECT_FALSE(error->isVisible()) << c.name;
    }
}

TEST(AppTextWithinLinesTest, CutsOnlyWhatDoesNotFit) {
    QFont font;
    font.setPixelSize(12);
    const QString text = QStringLiteral("one two three four five six seven eight nine ten eleven twelve");
    // Just wide enough for the first three words with 2 pixels to spare, so "four" has to start
    // the second line.
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("one two three")) + 2;
    // Text that fits comes back unchanged, without an ellipsis, and so does text that needs fewer
    // lines than it is allowed.
    EXPECT_EQ(appTextWithinLines(text, font, 10000, 1), text);
    EXPECT_EQ(appTextWithinLines(QStringLiteral("one"), font, width, 3), QStringLiteral("one"));
    const QString two = appTextWithinLines(text, font, width, 2);
    // The result carries its line breaks as newline characters, so the lines can be checked one by
    // one. The count is asserted first because the checks below index into the list.
    const QStringList lines = two.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("one two three"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("four")));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    // The ellipsis counts towards the width: the last line is cut far enough for the mark to fit
    // as well.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(lines[1]), width);
}

// Pictures ----------------------------------------------------------------------------

TEST(DialogsFixesGalleryTest, RendersTheChangedViewsInEveryPreset) {
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    for (const AppThemePresetInfo& info : appThemePresets()) {
        QWidget window;
        // The theme goes on before the views are built, because the adaptive input decoration
        // takes its fill and borders from the window's theme at the moment it is called.
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        // With motion off the picture shows the finished dialog and not a moment of its entrance.
        AppElegantMotionScope::publish(&window, false);
        auto* outer = new QVBoxLayout(&window);
        // Without margins the backdrop reaches the window's edge, which the pixel check at the end
        // relies on.
        outer->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(&window);
        auto* grid = new QGridLayout(content);
        const VerdaneIcon deleteIcon{0xE872};
        auto* icon = new QLabel(deleteIcon.text());
        icon->setFont(verdaneIconFont(deleteIcon, 32));
        auto* title = new QLabel(QStringLiteral("Delete this goal?"));
        auto* ok = new QPushButton(QStringLiteral("Delete"));
        ok->setProperty("buttonRole", QStringLiteral("filled"));
        // The dialog is placed in the grid as an ordinary widget, without a route or a barrier,
        // and spans both rows beside the sheet and the fields.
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
        // The stretch takes up the free height above, so the sheet sits at the bottom of its cell
        // as it would in a window.
        sheetLayout->addStretch();
        sheetLayout->addWidget(new AppAdaptiveSheetSurface(new QLabel(QStringLiteral("  A sheet with its drag handle")), &window));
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
            QStringLiteral("Goal name"), new AppInputDecorator(new QLineEdit, appAdaptiveInputDecoration(&window, d), &window),
            true, &window));
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(new AppAdaptivePopupMenuButton(menuItems, &window));
        buttons->addWidget(new AppAdaptivePopupMenuButton(
            menuItems, {QStringLiteral("Sort"), resolveVerdaneIcon(QStringLiteral("material-symbols:account_tree"))}, &window));
        buttons->addStretch();
        fieldsLayout->addLayout(buttons);
        fieldsLayout->addStretch();
        grid->addWidget(fields, 1, 1);
        outer->addWidget(new AppThemeBackdrop(content));
        window.resize(1100, 620);
        window.show();
        // The window must be on screen before it is grabbed, and the short wait after it lets the
        // remaining layout and painting finish.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(20);
        const QImage shot = window.grab().toImage();
        // The preset's storage name is part of the file name, so each preset writes its own
        // picture and does not overwrite another's.
        const QString path = folder + QStringLiteral("/dialogs-fixes-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // Two pixels in from the bottom right corner only the backdrop is left, so the scheme's
        // surface colour there shows that it was painted out to the edge.
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2).rgb(),
                  AppTheme::of(&window)->scheme.surface.rgb());
    }
}

}  // namespace
}  // namespace verdane
