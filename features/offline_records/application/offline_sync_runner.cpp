/*
 * Decides when the offline queue is synchronized and tells other features when operations leave
 * it. A 30 second timer, a return to the foreground, a regained connection and a changed queue
 * length all lead to synchronize(), which does nothing in the background. Each usable queue list
 * is compared with the remembered previous one to find departed operations and run the reload
 * hooks.
 */
#include "features/offline_records/application/offline_sync_runner.h"

#include "core/network/api/network_availability.h"
#include "core/network/api/network_availability_probe.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"

#include <QGuiApplication>

namespace verdane {

namespace {

// Errors of a triggered run are written into the queue by the engine; nothing is left to report here.
QCoro::Task<> runOfflineWorkQuietly(QCoro::Task<> work) {
    // The tasks wrapped here are started without anyone awaiting them, so an exception has no
    // caller to reach and ends here.
    try {
        co_await std::move(work);
    } catch (...) {
    }
}

}  // namespace

OfflineSyncRunner::OfflineSyncRunner(ProviderContainer& container, QObject* parent, std::shared_ptr<OneShotTimers> timers)
    : QObject(parent),
      container_(container),
      timers_(std::move(timers)),
      periodic_(timers_, std::chrono::seconds(30), [this] { synchronize(); }) {
    // Without a GUI application object there is no state signal to connect to.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &OfflineSyncRunner::setLifecycleState);
    }
    periodic_.start();
    availability_ = container_.read(networkAvailabilityProvider);
    // Taken before listening, so the first change is compared with the real starting state.
    lastOnline_ = availability_->value();
    availability_->listen(this, [this](const bool& online) { connectionChanged(online); });
    probe_ = container_.read(networkAvailabilityProbeProvider);

    engineSubscription_ = container_.listen(offlineSyncEngineProvider, [this] { followEngine(); });
    // Called directly as well, to pick up the engine that exists now and not wait for the next
    // change.
    followEngine();
    operationsSubscription_ = container_.listen(offlineOperationsProvider, [this] { followOperations(); });
    followOperations();
}

OfflineSyncRunner::~OfflineSyncRunner() {
    // Both timers call back into this object, so they are ended before its members go.
    periodic_.stop();
    debounce_.reset();
}

void OfflineSyncRunner::setLifecycleState(Qt::ApplicationState state) {
    // Only the active state counts; inactive, hidden and suspended all pause synchronizing.
    foreground_ = state == Qt::ApplicationActive;
    if (foreground_) {
        synchronize();
    }
}

void OfflineSyncRunner::synchronize() {
    // A trigger in the background is dropped and not queued; the return to the foreground
    // synchronizes anyway.
    if (!foreground_) {
        return;
    }
    if (const std::shared_ptr<OfflineQueueStore> store = container_.read(offlineQueueStoreProvider)) {
        // Neither task is awaited: QCoro tasks start at once and run on after the task object is
        // gone, so image cleaning and the engine's run can overlap.
        auto cleaning = runOfflineWorkQuietly(OfflineImageStore::cleanReleased(store));
        Q_UNUSED(cleaning);
    }
    if (const std::shared_ptr<OfflineSyncEngine> engine = container_.read(offlineSyncEngineProvider)) {
        auto running = runOfflineWorkQuietly(engine->synchronize());
        Q_UNUSED(running);
    }
}

// Holding the engine keeps the account's engine alive while the coordinator is shown.
void OfflineSyncRunner::followEngine() { engine_ = container_.read(offlineSyncEngineProvider); }

void OfflineSyncRunner::followOperations() {
    const std::shared_ptr<OfflineOperationsFeed> operations = container_.read(offlineOperationsProvider);
    // The connection moves only when the feed is a different object; leaving the old one connected
    // would let a replaced feed keep triggering comparisons.
    if (operations != operations_) {
        QObject::disconnect(operationsConnection_);
        operations_ = operations;
        operationsConnection_ =
            connect(operations_.get(), &StateNotifierBase::stateChanged, this, [this] { operationsChanged(); });
    }
    operationsChanged();
}

void OfflineSyncRunner::operationsChanged() {
    const AsyncValue<OfflineOperationList>& value = operations_->state();
    // The remembered ids stay untouched while loading or after an error, or a reload would look as
    // if every operation had left.
    if (value.isLoading() || value.hasError() || !value.hasValue()) {
        return;
    }
    QList<QString> ids;
    bool practiceEntryLeft = false;
    for (const OfflineOperation& operation : value.value()) {
        ids.push_back(operation.operationId);
    }
    // The first usable list has nothing before it, so no operation counts as departed.
    const QList<QString> previous = previousIds_.value_or(QList<QString>{});
    const QSet<QString> current(ids.begin(), ids.end());
    bool someLeft = false;
    for (const QString& id : previous) {
        if (!current.contains(id)) {
            someLeft = true;
            // A departed operation is no longer in the current list, so its kind is known only
            // from the previous set, which must be read before it is cleared below.
            practiceEntryLeft = practiceEntryLeft || previousPracticeEntries_.contains(id);
        }
    }
    previousIds_ = ids;
    previousPracticeEntries_.clear();
    for (const OfflineOperation& operation : value.value()) {
        if (operation.entityType == OfflineEntityType::practiceEntry) {
            previousPracticeEntries_.insert(operation.operationId);
        }
    }
    if (someLeft) {
        // The hooks run after the new ids are stored, so a hook that leads back here compares
        // against the current list and does not report the same departure twice.
        const std::shared_ptr<OfflineQueueLeftHooks> hooks = container_.read(offlineQueueLeftHooksProvider);
        for (const OfflineQueueLeftReload& reload : hooks->anyRecord) {
            reload(container_);
        }
        if (practiceEntryLeft) {
            for (const OfflineQueueLeftReload& reload : hooks->practiceEntry) {
                reload(container_);
            }
        }
    }
    // Compares lengths, not ids: going from 2 to 3 or from 3 to 2 schedules a run after 700 ms,
    // while one operation replaced by another does not. An emptied queue has nothing to send.
    if (!ids.isEmpty() && ids.size() != previous.size()) {
        debounce_ = timers_->start(std::chrono::milliseconds(700), [this] { synchronize(); });
    }
}

void OfflineSyncRunner::connectionChanged(bool online) {
    // Only the step from offline to online counts; a repeated online report starts nothing.
    const bool regained = !lastOnline_ && online;
    lastOnline_ = online;
    if (regained) {
        synchronize();
    }
}

}  // namespace verdane
