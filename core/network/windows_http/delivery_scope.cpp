/*
 * Counts the nested deliveries open on a thread and holds deletions back until the outermost ends.
 * Count and queue are thread-local, so a deletion waits only for its own thread's deliveries.
 */
#include "core/network/windows_http/delivery_scope.h"

#include <QCoreApplication>

#include <utility>

namespace verdane {

namespace {

struct Deliveries {
    int open = 0;
    std::vector<std::function<void()>> deferred;
};

thread_local Deliveries deliveries;

}  // namespace

DeliveryScope::DeliveryScope() { ++deliveries.open; }

DeliveryScope::~DeliveryScope() {
    // A deletion may defer more; the scope stays open until none is left.
    if (deliveries.open == 1) {
        while (!deliveries.deferred.empty()) {
            // The queue is emptied before its entries run, so a further deferral does not grow the
            // vector being iterated.
            for (const std::function<void()>& deletion : std::exchange(deliveries.deferred, {})) {
                deletion();
            }
        }
    }
    --deliveries.open;
}

void DeliveryScope::deleteLater(std::function<void()> deletion) {
    if (deliveries.open > 0) {
        deliveries.deferred.push_back(std::move(deletion));
    } else if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(deletion), Qt::QueuedConnection);
    } else {
        deletion();
    }
}

}  // namespace verdane
