#pragma once
// Runs the signed-in account's
// offline sync at the right moments: every 30 s, when the network comes back
// (found out within seconds by the availability probe it keeps running),
// on resume and 700 ms after the number of queued records changes. When
// records leave the queue it makes the views that show them reload.; errors of a run stay in the queue, never here.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"

#include <QSet>
#include <QObject>

#include <memory>
#include <optional>

namespace verdane {

class NetworkAvailability;
class NetworkAvailabilityProbe;
class OfflineOperationsFeed;
class OfflineSyncEngine;

class OfflineSyncRunner : public QObject {
    Q_OBJECT
public:
    OfflineSyncRunner(ProviderContainer& container, QObject* parent = nullptr,
                           std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~OfflineSyncRunner() override;

    // The application's lifecycle state as the platform reports it.
    void setLifecycleState(Qt::ApplicationState state);
    bool foreground() const { return foreground_; }
    // Starts an image clean-up and a sync run of the account (joining a run in progress); nothing in the background.
    void synchronize();

private:
    void followEngine();
    void followOperations();
    void operationsChanged();
    void connectionChanged(bool online);

    ProviderContainer& container_;
    std::shared_ptr<OneShotTimers> timers_;
    RepeatingTimer periodic_;
    std::unique_ptr<PendingTimer> debounce_;
    bool foreground_ = true;
    bool lastOnline_ = true;
    std::shared_ptr<NetworkAvailability> availability_;
    std::shared_ptr<NetworkAvailabilityProbe> probe_;
    std::shared_ptr<OfflineSyncEngine> engine_;
    std::shared_ptr<OfflineOperationsFeed> operations_;
    QMetaObject::Connection operationsConnection_;
    // The ids of the last list seen; none before the first.
    std::optional<QList<QString>> previousIds_;
    // Which of those were practice entries.
    QSet<QString> previousPracticeEntries_;
    ProviderSubscription engineSubscription_;
    ProviderSubscription operationsSubscription_;
};

}  // namespace verdane
