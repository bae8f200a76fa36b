/*
 * Schedules a zero timer at construction and on each router change, and reads the path only when
 * it fires. While pending_ is set no second timer starts, so two go() calls in a row publish just
 * the last path.
 */
#include "core/navigation/route_path_sync.h"

#include "core/navigation/app_router.h"

#include <QTimer>

namespace verdane {

RoutePathSync::RoutePathSync(AppRouter& router, std::shared_ptr<StateController<QString>> target, QObject* parent)
    : QObject(parent), router_(&router), target_(std::move(target)) {
    connect(&router, &AppRouter::changed, this, &RoutePathSync::schedule);
    schedule();
}

void RoutePathSync::dispose() {
    disposed_ = true;
    if (router_) {
        disconnect(router_, nullptr, this, nullptr);
    }
}

void RoutePathSync::schedule() {
    if (disposed_ || pending_) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        // The router may have been destroyed between scheduling and firing.
        if (disposed_ || !router_ || router_->stack().empty()) {
            return;
        }
        target_->setState(router_->path());
    });
}

}  // namespace verdane
