#pragma once
// An invisible view around the routed pages that holds the ForegroundSyncRunner for as
// long as the app shows them. Shows its child unchanged.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"
#include "features/foreground_sync/application/sync_invalidations.h"

#include <QWidget>

#include <memory>

namespace verdane {

class ForegroundSyncClient;
class ForegroundSyncRunner;

class ForegroundSyncCoordinator : public QWidget {
    Q_OBJECT
public:
    ForegroundSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                              std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~ForegroundSyncCoordinator() override;

    // The application's lifecycle state as the platform reports it.
    void setLifecycleState(Qt::ApplicationState state);
    bool foreground() const;
    const SyncInvalidations& invalidations() const;
    // The client of the current account; null before the first account is known.
    const ForegroundSyncClient* client() const;

private:
    std::unique_ptr<ForegroundSyncRunner> runner_;
};

}  // namespace verdane
