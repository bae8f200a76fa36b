/*
 * Stores the first result and lets a zero timer resume the waiting coroutine, if there is one.
 */
#include "core/navigation/route_pop_wait.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace verdane {

void RoutePopWait::settle(QVariant result) {
    if (settled_) {
        return;
    }
    settled_ = true;
    result_ = std::move(result);
    if (auto waiter = std::exchange(waiter_, {})) {
        // The timer's context is the application, so it fires even when the router is gone.
        QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
}

}  // namespace verdane
