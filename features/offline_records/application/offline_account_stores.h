#pragma once
// The offline stores and the sync engine of the account that is signed in,
// kept while that account stays signed in. The container's user id entry is
// rebuilt on every change of the sign-in state; these stay the same objects as
// long as the user id does, and a change of account disposes the old engine,
// which cancels its open requests ("ACCOUNT_CHANGED").
#include "core/di/provider.h"

#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class AccountDocumentStore;
class AppDatabase;
class OfflineOperationsFeed;
class OfflineQueueStore;
class OfflineRecordDrafts;
class OfflineSyncEngine;

class OfflineAccountStores {
public:
    using EngineFactory = std::function<std::shared_ptr<OfflineSyncEngine>(std::shared_ptr<OfflineQueueStore>)>;

    explicit OfflineAccountStores(std::shared_ptr<AppDatabase> database);
    ~OfflineAccountStores();

    // Switches to `userId` (an empty id or "guest": no account), dropping the previous account's set.
    void serve(const QString& userId);
    // Keeps the subscription that calls `serve` on every change of the signed-in user.
    void follow(ProviderSubscription userSubscription) { userSubscription_ = std::move(userSubscription); }
    // Null without an account.
    std::shared_ptr<OfflineQueueStore> queue() const { return queue_; }
    std::shared_ptr<AccountDocumentStore> documents() const { return documents_; }
    std::shared_ptr<OfflineRecordDrafts> drafts() const { return drafts_; }
    // The queue's operations as views watch them (one empty list without an account).
    std::shared_ptr<OfflineOperationsFeed> operations();
    // Made on first use for the account.
    std::shared_ptr<OfflineSyncEngine> engine(const EngineFactory& make);

private:
    void release();

    std::shared_ptr<AppDatabase> database_;
    ProviderSubscription userSubscription_;
    QString userId_;
    std::shared_ptr<OfflineQueueStore> queue_;
    std::shared_ptr<AccountDocumentStore> documents_;
    std::shared_ptr<OfflineRecordDrafts> drafts_;
    std::shared_ptr<OfflineOperationsFeed> operations_;
    std::shared_ptr<OfflineSyncEngine> engine_;
};

// Whether the id names a real signed-in account.
bool isOfflineAccount(const QString& userId);

}  // namespace verdane
