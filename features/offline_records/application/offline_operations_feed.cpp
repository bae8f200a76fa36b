/*
 * Publishes the stored queue as an async list: one read at construction, then another for each
 * change signal from the store. Reads may overlap, so a counter shared by them decides which
 * result is published.
 */
#include "features/offline_records/application/offline_operations_feed.h"

#include "features/offline_records/infrastructure/offline_queue_store.h"

namespace verdane {

OfflineOperationsFeed::OfflineOperationsFeed(std::shared_ptr<OfflineQueueStore> store)
    : StateNotifier(store ? AsyncValue<OfflineOperationList>::loading() : AsyncValue<OfflineOperationList>::data({})),
      store_(std::move(store)) {
    if (!store_) {
        return;
    }
    // Connected before the first read, so a change that arrives during that read starts a newer
    // one.
    connect(store_.get(), &OfflineQueueStore::changed, this, [this] {
        auto reading = reload();
        Q_UNUSED(reading);
    });
    auto reading = reload();
    Q_UNUSED(reading);
}

QCoro::Task<> OfflineOperationsFeed::reload() {
    const auto self = guardOf(this);
    // With reads 5 and 6 both under way, read 5 finds the counter at 6 when it finishes and is
    // dropped, even if it finishes last.
    const quint64 generation = ++readGeneration_;
    const std::shared_ptr<OfflineQueueStore> store = store_;
    auto listing = AsyncValue<OfflineOperationList>::guard(store->list());
    AsyncValue<OfflineOperationList> listed = co_await std::move(listing);
    if (!self || self->readGeneration_ != generation) {
        co_return;
    }
    // A failed read keeps the last list beside the error, so views do not lose the records they
    // were showing.
    if (listed.hasError() && state().hasValue()) {
        listed = AsyncValue<OfflineOperationList>::error(listed.error(), state().value());
    }
    self->setState(std::move(listed));
}

}  // namespace verdane
