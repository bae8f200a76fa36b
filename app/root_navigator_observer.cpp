/*
 * Reduces the router's stack to a text key and reports when that key changes; it also reports when
 * a dialog route is shown or hidden, which it sees through an event filter on the whole
 * application. Both paths end in report(), which puts the callback off to the event loop.
 */
#include "app/root_navigator_observer.h"

#include "core/navigation/app_router.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace verdane {

RootNavigatorObserver::RootNavigatorObserver(AppRouter& router, std::function<void()> changed, QObject* parent)
    : QObject(parent), router_(&router), changed_(std::move(changed)), rootEntry_(rootEntry()) {
    connect(&router, &AppRouter::changed, this, &RootNavigatorObserver::routerChanged);
    QCoreApplication::instance()->installEventFilter(this);
}

RootNavigatorObserver::~RootNavigatorObserver() {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

// The shell as a whole counts as one root page; public pages count one each.
QString RootNavigatorObserver::rootEntry() const {
    QString entry;
    for (const RouteMatch& match : router_->stack()) {
        const bool inShell = match.matched() && match.shellIndex >= 0;
        // A public page at "/login" adds "|/login". A shell match with index 0 adds "|shell:0" and
        // ends the loop, so entries after it leave the key unchanged.
        entry +=
            inShell ? QStringLiteral("|shell:%1").arg(match.shellIndex) : QStringLiteral("|") + match.state.location;
        if (inShell) {
            break;
        }
    }
    return entry;
}

void RootNavigatorObserver::routerChanged() {
    if (!router_) {
        return;
    }
    QString entry = rootEntry();
    if (entry != rootEntry_) {
        rootEntry_ = std::move(entry);
        report();
    }
}

bool RootNavigatorObserver::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
        qobject_cast<AppDialogRoute*>(watched)) {
        report();
    }
    // The base filter returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}

void RootNavigatorObserver::report() {
    // Reports are not merged: two in one task run the callback twice. Those still pending when
    // this object is destroyed are dropped.
    QTimer::singleShot(0, this, [this] { changed_(); });
}

}  // namespace verdane
