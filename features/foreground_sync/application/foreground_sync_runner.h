#pragma once
// Owns the change feed client of the signed-in account and, 2 s after changes
// arrive or the route changes, refreshes the views of each changed domain:
// some wherever the user is, others only while their page is shown. A failed
// refresh is tried again 10 s later.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"
#include "features/foreground_sync/application/sync_invalidations.h"
#include "features/foreground_sync/infrastructure/foreground_sync_client.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace verdane {

class ForegroundSyncRunner : public QObject {
    Q_OBJECT
public:
    ForegroundSyncRunner(ProviderContainer& container, QObject* parent = nullptr,
                              std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~ForegroundSyncRunner() override;

    // The application's lifecycle state as the platform reports it.
    void setLifecycleState(Qt::ApplicationState state);
    bool foreground() const { return foreground_; }
    const SyncInvalidations& invalidations() const { return invalidations_; }
    // The client of the current account; null before the first account is known.
    const ForegroundSyncClient* client() const { return client_.get(); }

private:
    void serveAccount(QString userId);
    void schedule(std::chrono::milliseconds delay = std::chrono::seconds(2));
    void applyPending();
    QCoro::Task<> refresh(SyncDomainSet domains, SyncInvalidations::Refresh run);
    SyncInvalidations::Refresh rowRefresh(const SyncDomainSet& domains, bool alsoRefreshesProfile);

    ProviderContainer& container_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<ForegroundSyncClient> client_;
    std::optional<QString> userId_;
    bool foreground_ = true;
    SyncInvalidations invalidations_;
    std::unique_ptr<PendingTimer> applyTimer_;
    ProviderSubscription userSubscription_;
    ProviderSubscription routeSubscription_;
};

}  // namespace verdane
