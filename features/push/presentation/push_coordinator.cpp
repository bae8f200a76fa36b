/*
 * Hosts the routed child and connects the push delivery controller to what it needs from the
 * widget side: page navigation and the app's foreground state. Navigation callbacks look up the
 * target pages at each call. State changes flow from Qt's application signal through
 * setLifecycleState into the controller.
 */
#include "features/push/presentation/push_coordinator.h"

#include "core/di/provider.h"
#include "features/push/application/push_delivery_controller.h"
#include "features/push/presentation/push_target_pages.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace verdane {

PushCoordinator::PushCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                 std::shared_ptr<OneShotTimers> timers, std::function<qint64()> clock)
    : QWidget(parent) {
    setObjectName(QStringLiteral("push-coordinator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    // The lambdas below keep this pointer, so the container must outlive their use.
    ProviderContainer* shared = &container;
    PushNavigation navigation{
        .target = [this, shared](QString targetType, QString targetId) {
            shared->read(pushTargetPagesProvider)->target(this, *shared, std::move(targetType), std::move(targetId));
        },
        .inbox = [this, shared] { shared->read(pushTargetPagesProvider)->inbox(this, *shared); },
        .unreadChanged = [shared] { shared->read(pushTargetPagesProvider)->unreadChanged(*shared); },
    };
    controller_ = std::make_unique<PushDeliveryController>(container, std::move(navigation), std::move(timers),
                                                           std::move(clock));
    // Null when no QGuiApplication exists; the state then changes only through direct
    // setLifecycleState calls.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &PushCoordinator::setLifecycleState);
    }
}

// Defined here, where the controller is a complete type, as unique_ptr needs to delete it.
PushCoordinator::~PushCoordinator() = default;

void PushCoordinator::setLifecycleState(Qt::ApplicationState state) {
    // Inactive, hidden and suspended all count as background.
    controller_->setForeground(state == Qt::ApplicationActive);
}

const QStringList& PushCoordinator::openedKeys() const { return controller_->state().openedKeys; }

QCoro::Task<> PushCoordinator::idle() { return controller_->idle(); }

}  // namespace verdane
