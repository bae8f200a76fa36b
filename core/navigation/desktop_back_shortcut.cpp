#include "core/navigation/desktop_back_shortcut.h"

#include "core/di/guard.h"
#include "core/navigation/app_router.h"
#include "core/navigation/app_local_history.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace verdane {

DesktopBackShortcut::DesktopBackShortcut(Back back, QObject* parent) : QObject(parent), back_(std::move(back)) {
    qApp->installEventFilter(this);
}

DesktopBackShortcut::~DesktopBackShortcut() { qApp->removeEventFilter(this); }

bool DesktopBackShortcut::eventFilter(QObject* watched, QEvent* event) {
    // Key events reach the application filter once per receiver; only the
    // first delivery (to a widget or window) counts.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape) {
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            return true;  // keep Escape from any focused control's shortcuts
        }
        if (!key->isAutoRepeat() && !busy_) {
            runBack();
        }
        return true;
    }
    return false;
}

QCoro::Task<> DesktopBackShortcut::runBack() {
    const auto self = guardOf(this);
    busy_ = true;
    auto back = back_;
    try {
        auto goingBack = back();
        co_await std::move(goingBack);
    } catch (...) {
        // A failing back step still ends the busy state.
    }
    if (self) {
        self->busy_ = false;
    }
}

QCoro::Task<> handleDesktopBackNavigation(DesktopBackRouter router) {
    auto pendingPopped = router.pop();
    const bool popped = co_await std::move(pendingPopped);
    if (!popped && router.currentPath() == QStringLiteral("/profile")) {
        router.go(QStringLiteral("/verdane"));
    }
}

bool popTopMostRoute(AppRouter& router) {
    if (AppLocalHistory::popTop()) {
        return true;
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        dialog->reject();
        return true;
    }
    if (router.canPop()) {
        router.pop();
        return true;
    }
    return false;
}

namespace {

// The back step of a router that may be gone by the time it runs.
QCoro::Task<bool> popTopMostRouteOf(Guard<AppRouter> guard) { co_return guard&& popTopMostRoute(*guard); }

}  // namespace

DesktopBackRouter desktopBackRouterOf(AppRouter& router) {
    const auto guard = guardOf(&router);
    return DesktopBackRouter{
        [guard] { return popTopMostRouteOf(guard); },
        [guard] { return guard ? guard->path() : QString(); },
        [guard](QString location) {
            if (guard)
                guard->go(location);
        },
    };
}

}  // namespace verdane
