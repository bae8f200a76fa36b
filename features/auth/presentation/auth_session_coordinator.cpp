/*
 * Wraps the app's content in a widget that triggers token checks from a timer, the lifecycle
 * signal and the user id. All triggers meet in check(), which lets one coroutine run at a time and
 * only in the foreground. That coroutine waits for the session to be restored before it asks
 * whether a refresh is due.
 */
#include "features/auth/presentation/auth_session_coordinator.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/di/guard.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

AuthSessionCoordinator::AuthSessionCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                               std::chrono::milliseconds interval)
    : QWidget(parent), container_(container), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("auth-session-coordinator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    timer_->setInterval(int(interval.count()));
    connect(timer_, &QTimer::timeout, this, &AuthSessionCoordinator::check);
    timer_->start();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AuthSessionCoordinator::setLifecycleState);
    userId_ = *container_.read(currentUserIdProvider);
    userSubscription_ = container_.listen(currentUserIdProvider, [this] {
        const QString userId = *container_.read(currentUserIdProvider);
        // The stored id filters out notifications that leave the user the same.
        if (userId != userId_) {
            userId_ = userId;
            check();
        }
    });
    // Deferred to the event loop, so the first check starts after construction has finished.
    QTimer::singleShot(0, this, &AuthSessionCoordinator::check);
}

void AuthSessionCoordinator::setLifecycleState(Qt::ApplicationState state) {
    lifecycle_ = state;
    if (state == Qt::ApplicationActive) {
        check();
    }
}

// Until the platform reports a state, the app counts as being in the foreground.
bool AuthSessionCoordinator::foreground() const { return !lifecycle_ || *lifecycle_ == Qt::ApplicationActive; }

void AuthSessionCoordinator::check() {
    // A trigger during a running check is dropped, not queued; the next timer tick makes up for
    // it.
    if (!foreground() || running_) {
        return;
    }
    auto checking = runCheck();
    Q_UNUSED(checking);
}

QCoro::Task<> AuthSessionCoordinator::runCheck() {
    const auto self = guardOf(this);
    running_ = true;
    try {
        const std::shared_ptr<AuthController> controller = container_.read(authControllerProvider);
        auto restoring = controller->restored();
        co_await std::move(restoring);
        // Asked again because the app may have left the foreground, or this widget may have gone,
        // during the wait.
        if (self && self->foreground()) {
            const std::shared_ptr<AuthSessionService> sessions = self->container_.read(authSessionServiceProvider);
            if (sessions->needsAccessRefresh()) {
                auto refreshing = sessions->refreshIfNeeded();
                co_await std::move(refreshing);
            }
        }
    } catch (...) {
    }
    // Reached after an exception too; a flag left set would block every later check.
    if (self) {
        self->running_ = false;
    }
}

}  // namespace verdane
