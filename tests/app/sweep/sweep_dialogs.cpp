/*
 * Clicks through what a page offers and reports whatever each click brings up, so that the checks
 * can run on it. openEach first writes down every control by label and place, then looks each one
 * up again through find, because using one control may rebuild or hide the others. Whether a click
 * opened something is judged by comparing the shown windows, the page routes and the router's path
 * with their state just before it. step_ runs before a click and shown_ while the opened thing is
 * still up; restore then brings the page back for the next control.
 */
#include "tests/app/sweep/sweep_dialogs.h"

#include "core/navigation/app_router.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/menus/app_menu_item.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "features/main_scaffold/presentation/main_scaffold_page.h"
#include "tests/app/sweep/sweep_checks.h"
#include "tests/support/widget_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTest>

namespace verdane::sweep {
namespace {

// One entry of an open menu, clicked as a user would.
struct MenuEntry {
    // Also becomes part of the place reported to step_ and compared with the skip list.
    QString name;
    std::function<void()> click;
};

// Popup has to be compared as a whole mask: it contains the bit shared by all windows, so a plain
// non-zero test would match ordinary windows too. Windows that are menus only by their content are
// recognised by the rows or panels inside them.
bool isMenuWindow(const QWidget* window) {
    return qobject_cast<const QMenu*>(window) || qobject_cast<const AppContextMenuRoute*>(window) ||
           (window->windowFlags() & Qt::Popup) == Qt::Popup ||
           !window->findChildren<AppMenuItemRow*>().isEmpty() || !window->findChildren<AppGlassMenuPanel*>().isEmpty();
}

// Collects only what can be clicked now, in a stable order, since openEach counts the entries once
// and later picks them by index from a reopened menu. The click functions hold guarded pointers,
// so a click after the menu was destroyed does nothing.
QList<MenuEntry> entriesOf(QWidget* menuWindow) {
    QList<MenuEntry> entries;
    if (auto* menu = qobject_cast<QMenu*>(menuWindow)) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) {
                continue;
            }
            QPointer<QMenu> guard(menu);
            QPointer<QAction> target(action);
            // An action without text is named by its place among the usable entries: after a
            // separator and "Copy", entries holds one element, so it becomes "entry 2".
            entries.push_back({action->text().isEmpty() ? QStringLiteral("entry %1").arg(entries.size() + 1) : action->text(),
                               [guard, target] {
                                   if (guard && target) {
                                       // A QMenu's actions are not widgets of their own, so the
                                       // click goes to the menu, at the middle of the action's
                                       // rectangle.
                                       QTest::mouseClick(guard, Qt::LeftButton, {},
                                                         guard->actionGeometry(target).center());
                                   }
                               }});
        }
        return entries;
    }
    // Rows already covered by the button around them; without this set the second loop would list
    // the same entry twice.
    QSet<QWidget*> inButtons;
    for (QAbstractButton* button : menuWindow->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->isEnabled()) {
            continue;
        }
        QPointer<QAbstractButton> guard(button);
        QString name = describe(button);
        if (auto* row = button->findChild<AppMenuItemRow*>()) {
            name = row->text();
            inButtons.insert(row);
        }
        entries.push_back({name, [guard] {
                               if (guard) {
                                   QTest::mouseClick(guard, Qt::LeftButton);
                               }
                           }});
    }
    // Rows that stand alone, without a button around them, take the click themselves.
    for (AppMenuItemRow* row : menuWindow->findChildren<AppMenuItemRow*>()) {
        if (!row->isVisible() || inButtons.contains(row)) {
            continue;
        }
        QPointer<AppMenuItemRow> guard(row);
        entries.push_back({row->text(), [guard] {
                               if (guard) {
                                   QTest::mouseClick(guard, Qt::LeftButton);
                               }
                           }});
    }
    return entries;
}

// Goes by class name, so a renamed widget class silently changes what is swept. A button counts
// when its own class contains "Entry" or "Tile", but for its parent only "Tile" counts.
bool isEntry(const QWidget* button) {
    const QString type = QString::fromLatin1(button->metaObject()->className());
    if (type.contains(QLatin1String("Entry")) || type.contains(QLatin1String("Tile"))) {
        return true;
    }
    const QWidget* parent = button->parentWidget();
    return parent && QString::fromLatin1(parent->metaObject()->className()).contains(QLatin1String("Tile"));
}

// The pages pushed over the router's page without a location of their own.
QList<QPointer<AppPageRoute>> pageRoutes() {
    // Guarded pointers, because closing one page may destroy another one in the list.
    QList<QPointer<AppPageRoute>> out;
    for (QWidget* window : shownWindows()) {
        for (AppPageRoute* route : window->findChildren<AppPageRoute*>()) {
            if (route->isVisible()) {
                out.push_back(route);
            }
        }
    }
    return out;
}

// Windows are compared by address, so the snapshot has to be taken right before the click it is
// meant to judge.
QSet<QWidget*> windowsNow() {
    const QList<QWidget*> shown = shownWindows();
    return QSet<QWidget*>(shown.begin(), shown.end());
}

// Only a window missing from the snapshot counts, so a popup that was already there is not
// mistaken for the result of the click. Null means the click opened no menu.
QWidget* newMenuWindow(const QSet<QWidget*>& before) {
    for (QWidget* window : shownWindows()) {
        if (!before.contains(window) && isMenuWindow(window)) {
            return window;
        }
    }
    return nullptr;
}

// Works in rounds because closing one overlay may uncover or open another. It stops after the
// first round that finds nothing to close, and after five rounds in any case, so an overlay that
// refuses to close cannot hang the sweep.
void closeOverlays() {
    for (int round = 0; round < 5; ++round) {
        bool any = false;
        for (const QPointer<AppPageRoute>& page : pageRoutes()) {
            if (page) {
                page->close();
                any = true;
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // A dialog already on its way out is not dismissed again and does not ask for another
            // round.
            if (auto* route = qobject_cast<AppDialogRoute*>(w); route && route->isVisible() && !route->closing()) {
                route->dismiss();
                any = true;
            } else if (w->isVisible() && (qobject_cast<QMenu*>(w) || qobject_cast<AppContextMenuRoute*>(w) ||
                                          (w->windowFlags() & Qt::Popup) == Qt::Popup)) {
                w->close();
                any = true;
            }
        }
        test::viewsSettled(2000);
        if (!any) {
            break;
        }
    }
}

}  // namespace

// The router is held by reference and has to outlive the opener. Both callbacks are called without
// a test, so neither may be empty.
DialogOpener::DialogOpener(AppRouter& router, QString route, Shown step, Shown shown, QStringList skip)
    : router_(router), route_(std::move(route)), step_(std::move(step)), shown_(std::move(shown)), skip_(std::move(skip)) {}

// Reads the page as it is at the moment of the call. The order of the result matters: find tells
// controls of the same label apart by their position in it.
QList<QWidget*> DialogOpener::barControls() const {
    QList<QWidget*> controls;
    // A button can be reached several ways, for instance through a bar and again by its object
    // name, so duplicates are dropped here. Checkable buttons are left out because they switch
    // something instead of opening it.
    const auto add = [&controls](QAbstractButton* button) {
        if (button->isVisible() && button->isEnabled() && !button->isCheckable() && !controls.contains(button) &&
            !qobject_cast<DesktopRefreshButton*>(button)) {
            controls.push_back(button);
        }
    };
    for (QWidget* window : shownWindows()) {
        // Controls inside a dialog belong to what was opened, not to the page being swept.
        if (qobject_cast<AppDialogRoute*>(window)) {
            continue;
        }
        // The app bars: a page's own, and the scaffold's around the sections.
        QList<QWidget*> bars;
        for (AppRefreshAppBar* bar : window->findChildren<AppRefreshAppBar*>()) {
            bars.push_back(bar);
        }
        // Bars of other classes are found by the end of their object name.
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->objectName().endsWith(QLatin1String("app-bar"))) {
                bars.push_back(widget);
            }
        }
        for (QWidget* bar : bars) {
            if (!bar->isVisible()) {
                continue;
            }
            // Only this bar class tells its leading widget; for other bars leading stays null and
            // no button is held back.
            auto* refreshBar = qobject_cast<AppRefreshAppBar*>(bar);
            QWidget* leading = refreshBar ? refreshBar->leading() : nullptr;
            for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
                // The way back is not something the bar opens.
                if (!(leading && (button == leading || leading->isAncestorOf(button)))) {
                    add(button);
                }
            }
        }
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // The page's main button that makes a record ("record-creation-fab", "goals-add", "inspiration-new").
            const QString name = button->objectName();
            // "fab" may stand anywhere in the name, while the other two must end it.
            if (name.contains(QLatin1String("fab")) || name.endsWith(QLatin1String("-add")) ||
                name.endsWith(QLatin1String("-new"))) {
                add(button);
            }
            // The entries of list pages (settings, profile, account security), each of
            // which opens a page or a dialog; toggles are left alone.
            if (isEntry(button)) {
                add(button);
            }
        }
    }
    return controls;
}

// Overlays go first, then an open drawer, and only then the route, which is left alone when the
// path never changed. The last wait covers the drawer's closing as well as the navigation.
void DialogOpener::restore() {
    closeOverlays();
    for (QWidget* window : shownWindows()) {
        for (MainScaffoldPage* scaffold : window->findChildren<MainScaffoldPage*>()) {
            scaffold->closeDrawer();
        }
    }
    if (router_.path() != route_) {
        router_.go(route_);
    }
    test::viewsSettled(2000);
}

// Each control by its name and, among controls of the same name, its place:
// the page may rebuild its widgets after a control was used.
QWidget* DialogOpener::find(const QString& name, int occurrence) const {
    // seen grows only on a matching label, because && stops before it otherwise. For "Add",
    // "More", "Add" and occurrence 1, the first "Add" raises seen to 1, "More" leaves it, and the
    // second "Add" is returned.
    int seen = 0;
    for (QWidget* control : barControls()) {
        if (describe(control) == name && seen++ == occurrence) {
            return control;
        }
    }
    return nullptr;
}

// The result lists only what could not be opened; successful openings are reported through shown_
// alone.
QList<DialogOpener::Opened> DialogOpener::openEach() {
    QList<Opened> out;
    QList<std::pair<QString, int>> names;
    for (QWidget* control : barControls()) {
        const QString name = describe(control);
        // Counts the earlier controls of the same label: "Add", "More", "Add" get 0, 0 and 1.
        int occurrence = 0;
        for (const auto& [other, index] : names) {
            occurrence += other == name ? 1 : 0;
        }
        names.push_back({name, occurrence});
    }
    for (const auto& [controlName, occurrence] : names) {
        QPointer<QWidget> control = find(controlName, occurrence);
        if (!control) {
            // A control that changed the page (a search field in the bar) may hide the others: the page anew.
            const QString away = route_ == QLatin1String("/settings") ? QStringLiteral("/about") : QStringLiteral("/settings");
            // The detour must be a different route from the swept one, hence "/about" when
            // "/settings" itself is swept.
            router_.go(away);
            test::viewsSettled(2000);
            router_.go(route_);
            test::viewsSettled(2000);
            control = find(controlName, occurrence);
        }
        // The same text goes to step_, the skip list and the result. It leaves out the occurrence,
        // so one skip covers all controls with that prefix and label.
        const QString name = (control && isEntry(control) ? QStringLiteral("entry ") : QStringLiteral("bar ")) + controlName;
        if (!control) {
            out.push_back({name, QStringLiteral("not opened: the control is gone after the previous one was used")});
            continue;
        }
        if (skip_.contains(name)) {
            out.push_back({name, QStringLiteral("not opened: a previous child died there")});
            continue;
        }
        const QSet<QWidget*> before = windowsNow();
        const qsizetype pagesBefore = pageRoutes().size();
        // Must come before the click, so that a crash during it can be traced to this control.
        step_(name);
        QTest::mouseClick(control, Qt::LeftButton);
        test::viewsSettled(2000);
        if (QWidget* menu = newMenuWindow(before)) {
            // Only the number of entries is kept. Choosing an entry may close the menu or change
            // the page, so the menu is closed here and opened afresh for each entry.
            const int entries = int(entriesOf(menu).size());
            closeOverlays();
            for (int entry = 0; entry < entries; ++entry) {
                QWidget* anchor = find(controlName, occurrence);
                if (!anchor) {
                    break;
                }
                const QSet<QWidget*> beforeMenu = windowsNow();
                QTest::mouseClick(anchor, Qt::LeftButton);
                test::viewsSettled(2000);
                QWidget* reopened = newMenuWindow(beforeMenu);
                const QList<MenuEntry> now = reopened ? entriesOf(reopened) : QList<MenuEntry>{};
                // Covers two cases: a menu that did not reopen has no entries, and one that
                // shrank, say from three to two, fails at index 2.
                if (entry >= now.size()) {
                    out.push_back({name, QStringLiteral("not opened: its menu did not open again with the same entries")});
                    break;
                }
                const QString where = name + QStringLiteral(" > menu \"") + now[entry].name + QLatin1Char('"');
                if (skip_.contains(where)) {
                    out.push_back({where, QStringLiteral("not opened: a previous child died there")});
                    // The menu was opened just to learn the entry's name, so it has to be closed
                    // before the next round clicks the control again.
                    closeOverlays();
                    continue;
                }
                step_(where);
                now[entry].click();
                // Runs for every clicked entry, even if nothing visible changed, and before
                // restore, which would remove what is to be checked. A changed path is appended,
                // as in: bar More > menu "Help" > /about.
                shown_(where + (router_.path() != route_ ? QStringLiteral(" > ") + router_.path() : QString()));
                restore();
            }
            // Also cleans up after a break, which can leave a menu open.
            restore();
            continue;
        }
        // Pushed pages live inside an existing window and leave the path alone, so only their
        // count gives them away. A click that changes none of the three is not reported.
        if (windowsNow() != before || router_.path() != route_ || pageRoutes().size() != pagesBefore) {
            shown_(name + (router_.path() != route_ ? QStringLiteral(" > ") + router_.path() : QString()));
        }
        restore();
    }
    return out;
}

}  // namespace verdane::sweep
