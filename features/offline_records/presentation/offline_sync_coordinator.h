#pragma once
// An invisible view around the routed pages that holds the OfflineSyncRunner for as
// long as the app shows them. Shows its child unchanged.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"

#include <QWidget>

#include <memory>

namespace verdane {

class OfflineSyncRunner;

class OfflineSyncCoordinator : public QWidget {
    Q_OBJECT
public:
    OfflineSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                           std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~OfflineSyncCoordinator() override;

    // The application's lifecycle state as the platform reports it.
    void setLifecycleState(Qt::ApplicationState state);
    bool foreground() const;
    // Starts an image clean-up and a sync run of the account (joining a run in progress); nothing in the background.
    void synchronize();

private:
    std::unique_ptr<OfflineSyncRunner> runner_;
};

}  // namespace verdane
