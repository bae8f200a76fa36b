#pragma once
// Keeps the access token fresh while the app is in the foreground, whatever
// the network traffic: a check after the first frame, every 30 s, on resume
// and whenever the signed-in user changes. A check refreshes only when the
// store says a refresh is due, and reports nothing.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <optional>

class QTimer;

namespace verdane {

class AuthSessionCoordinator : public QWidget {
    Q_OBJECT
public:
    AuthSessionCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                           std::chrono::milliseconds interval = std::chrono::seconds(30));

    // The application's lifecycle state as the platform reports it.
    void setLifecycleState(Qt::ApplicationState state);
    bool foreground() const;
    bool checking() const { return running_; }
    void check();

private:
    QCoro::Task<> runCheck();

    ProviderContainer& container_;
    QTimer* timer_ = nullptr;
    std::optional<Qt::ApplicationState> lifecycle_;
    bool running_ = false;
    QString userId_;
    ProviderSubscription userSubscription_;
};

}  // namespace verdane
