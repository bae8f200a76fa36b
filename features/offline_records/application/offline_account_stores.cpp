#include "features/offline_records/application/offline_account_stores.h"

#include "core/database/account_document_store.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"

namespace verdane {

bool isOfflineAccount(const QString& userId) { return !userId.isEmpty() && userId != QLatin1String("guest"); }

OfflineAccountStores::OfflineAccountStores(std::shared_ptr<AppDatabase> database) : database_(std::move(database)) {}

OfflineAccountStores::~OfflineAccountStores() { release(); }

void OfflineAccountStores::serve(const QString& userId) {
    const QString account = isOfflineAccount(userId) ? userId : QString();
    if (account == userId_ && (account.isEmpty() || queue_)) {
        return;
    }
    release();
    userId_ = account;
    if (account.isEmpty()) {
        return;
    }
    queue_ = std::make_shared<OfflineQueueStore>(database_, account);
    documents_ = std::make_shared<AccountDocumentStore>(database_, account);
    drafts_ = std::make_shared<OfflineRecordDrafts>(queue_);
}

std::shared_ptr<OfflineOperationsFeed> OfflineAccountStores::operations() {
    if (!operations_) {
        operations_ = std::make_shared<OfflineOperationsFeed>(queue_);
    }
    return operations_;
}

std::shared_ptr<OfflineSyncEngine> OfflineAccountStores::engine(const EngineFactory& make) {
    if (!engine_ && queue_) {
        engine_ = make(queue_);
    }
    return engine_;
}

void OfflineAccountStores::release() {
    if (engine_) {
        engine_->dispose();
    }
    engine_.reset();
    if (operations_) {
        operations_->end();
    }
    operations_.reset();
    drafts_.reset();
    queue_.reset();
    documents_.reset();
    userId_.clear();
}

}  // namespace verdane
