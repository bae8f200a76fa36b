#pragma once
// Publishes the router's current path (without query) into a state entry,
// once per burst of changes, right after the task that changed the router.
#include "core/di/state_notifier.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace verdane {

class AppRouter;

class RoutePathSync : public QObject {
    Q_OBJECT
public:
    RoutePathSync(AppRouter& router, std::shared_ptr<StateController<QString>> target, QObject* parent = nullptr);
    // Stops publishing; scheduled syncs do nothing afterwards.
    void dispose();

private:
    void schedule();

    QPointer<AppRouter> router_;
    std::shared_ptr<StateController<QString>> target_;
    bool pending_ = false;
    bool disposed_ = false;
};

}  // namespace verdane
