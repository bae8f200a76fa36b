#include "tests/app/sweep/sweep_dialogs.h"

#include "core/navigation/app_router.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "core/widgets/menus/app_menu_item.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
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
    QString name;
    std::function<void()> click;
};

bool isMenuWindow(const QWidget* window) {
    return qobject_cast<const QMenu*>(window) || qobject_cast<const AppContextMenuRoute*>(window) ||
           !window->findChildren<AppMenuItemRow*>().isEmpty() || !window->findChildren<AppGlassMenuPanel*>().isEmpty();
}

QList<MenuEntry> entriesOf(QWidget* menuWindow) {
    QList<MenuEntry> entries;
    if (auto* menu = qobject_cast<QMenu*>(menuWindow)) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isEnabled() || !action->isVisible()) {
                continue;
            }
            QPointer<QMenu> guard(menu);
            QPointer<QAction> target(action);
            entries.push_back({action->text().isEmpty() ? QStringLiteral("entry %1").arg(entries.size() + 1) : action->text(),
                               [guard, target] {
                                   if (guard && target) {
                                       QTest::mouseClick(guard, Qt::LeftButton, {},
                                                         guard->actionGeometry(target).center());
                                   }
                               }});
        }
        return entries;
    }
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

QSet<QWidget*> windowsNow() {
    const QList<QWidget*> shown = shownWindows();
    return QSet<QWidget*>(shown.begin(), shown.end());
}

QWidget* newMenuWindow(const QSet<QWidget*>& before) {
    for (QWidget* window : shownWindows()) {
        if (!before.contains(window) && isMenuWindow(window)) {
            return window;
        }
    }
    return nullptr;
}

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

DialogOpener::DialogOpener(AppRouter& router, QString route, Shown step, Shown shown)
    : router_(router), route_(std::move(route)), step_(std::move(step)), shown_(std::move(shown)) {}

QList<QWidget*> DialogOpener::barControls() const {
    QList<QWidget*> controls;
    for (QWidget* window : shownWindows()) {
        if (qobject_cast<AppDialogRoute*>(window)) {
            continue;
        }
        for (AppRefreshAppBar* bar : window->findChildren<AppRefreshAppBar*>()) {
            if (!bar->isVisible()) {
                continue;
            }
            for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
                const bool leading = bar->leading() && (button == bar->leading() || bar->leading()->isAncestorOf(button));
                if (button->isVisible() && button->isEnabled() && !leading &&
                    !qobject_cast<DesktopRefreshButton*>(button)) {
                    controls.push_back(button);
                }
            }
        }
        // The entries of list pages (settings, profile, account security), each of
        // which opens a page or a dialog; toggles are left alone.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->isEnabled() && !button->isCheckable() && isEntry(button) &&
                !controls.contains(button)) {
                controls.push_back(button);
            }
        }
    }
    return controls;
}

void DialogOpener::restore() {
    closeOverlays();
    if (router_.path() != route_) {
        router_.go(route_);
    }
    test::viewsSettled(2000);
}

QList<DialogOpener::Opened> DialogOpener::openEach() {
    QList<Opened> out;
    const int count = int(barControls().size());
    for (int index = 0; index < count; ++index) {
        QList<QWidget*> controls = barControls();
        if (index >= controls.size()) {
            out.push_back({QStringLiteral("bar control %1").arg(index + 1),
                           QStringLiteral("the app bar lost controls after the previous one was used")});
            break;
        }
        QPointer<QWidget> control = controls[index];
        const QString name =
            (isEntry(control) ? QStringLiteral("entry ") : QStringLiteral("bar ")) + describe(control);
        const QSet<QWidget*> before = windowsNow();
        const qsizetype pagesBefore = pageRoutes().size();
        step_(name);
        QTest::mouseClick(control, Qt::LeftButton);
        test::viewsSettled(2000);
        if (QWidget* menu = newMenuWindow(before)) {
            const int entries = int(entriesOf(menu).size());
            closeOverlays();
            for (int entry = 0; entry < entries; ++entry) {
                QList<QWidget*> again = barControls();
                if (index >= again.size()) {
                    break;
                }
                const QSet<QWidget*> beforeMenu = windowsNow();
                QTest::mouseClick(again[index], Qt::LeftButton);
                test::viewsSettled(2000);
                QWidget* reopened = newMenuWindow(beforeMenu);
                const QList<MenuEntry> now = reopened ? entriesOf(reopened) : QList<MenuEntry>{};
                if (entry >= now.size()) {
                    out.push_back({name, QStringLiteral("its menu did not open again with the same entries")});
                    break;
                }
                const QString where = name + QStringLiteral(" > menu \"") + now[entry].name + QLatin1Char('"');
                step_(where);
                now[entry].click();
                shown_(where + (router_.path() != route_ ? QStringLiteral(" > ") + router_.path() : QString()));
                restore();
            }
            restore();
            continue;
        }
        if (windowsNow() != before || router_.path() != route_ || pageRoutes().size() != pagesBefore) {
            shown_(name + (router_.path() != route_ ? QStringLiteral(" > ") + router_.path() : QString()));
        }
        restore();
    }
    return out;
}

}  // namespace verdane::sweep
