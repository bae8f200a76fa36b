#pragma once
// An invisible view around the routed pages that owns the push delivery
// controller, tells it when the app comes to the foreground and opens the
// pages an opened push leads to (a target, or the inbox).
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace verdane {

class ProviderContainer;
class PushDeliveryController;

class PushCoordinator : public QWidget {
    Q_OBJECT
public:
    PushCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                    std::shared_ptr<OneShotTimers> timers = systemOneShotTimers(),
                    std::function<qint64()> clock = {});
    ~PushCoordinator() override;

    void setLifecycleState(Qt::ApplicationState state);
    // The keys user id + ":" + deliveryId of the deliveries opened so far, oldest first.
    const QStringList& openedKeys() const;
    // Completes when every event queued so far has been handled.
    QCoro::Task<> idle();

private:
    std::unique_ptr<PushDeliveryController> controller_;
};

}  // namespace verdane
