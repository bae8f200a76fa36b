#pragma once
// The signed-in account's queued operations as views watch them: the whole
// ordered list, read again after every committed change of the queue. With no
// store (a guest) it holds one empty list. It belongs to the account's set of
// stores, not to a container entry: the entry is rebuilt whenever the sign-in
// state changes, the feed lives until the account changes (`end`).
#include "core/di/async_value.h"
#include "core/di/state_notifier.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace verdane {

class OfflineQueueStore;

using OfflineOperationList = std::vector<OfflineOperation>;

class OfflineOperationsFeed : public StateNotifier<AsyncValue<OfflineOperationList>> {
public:
    explicit OfflineOperationsFeed(std::shared_ptr<OfflineQueueStore> store);

    // A dropped container entry leaves the feed running; `end` stops it.
    void dispose() override {}
    void end() { StateNotifierBase::dispose(); }

private:
    QCoro::Task<> reload();

    std::shared_ptr<OfflineQueueStore> store_;
    // Only the newest read publishes: reads that overlap finish in any order.
    quint64 readGeneration_ = 0;
};

}  // namespace verdane
