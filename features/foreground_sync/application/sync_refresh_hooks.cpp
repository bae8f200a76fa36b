#include "features/foreground_sync/application/sync_refresh_hooks.h"

namespace verdane {

namespace {

SyncRefreshHooks& registeredSyncHooks() {
    static SyncRefreshHooks hooks;
    return hooks;
}

}  // namespace

SyncRefreshRegistration::SyncRefreshRegistration(QString domain, SyncDomainRefresh refresh) {
    registeredSyncHooks().refreshes[domain].push_back(std::move(refresh));
}

SyncReloadRegistration::SyncReloadRegistration(QString domain, SyncDomainReload reload) {
    registeredSyncHooks().reloads[domain].push_back(std::move(reload));
}

const Provider<SyncRefreshHooks> syncRefreshHooksProvider{
    "syncRefreshHooksProvider", [](Ref&) { return std::make_shared<SyncRefreshHooks>(registeredSyncHooks()); }};

QCoro::Task<bool> runSyncRefreshes(ProviderContainer& container, std::vector<SyncDomainRefresh> refreshes) {
    std::vector<QCoro::Task<bool>> running;
    running.reserve(refreshes.size());
    for (const SyncDomainRefresh& refresh : refreshes) {
        running.push_back(refresh(container));
    }
    bool succeeded = true;
    for (QCoro::Task<bool>& task : running) {
        try {
            const bool done = co_await std::move(task);
            succeeded = succeeded && done;
        } catch (...) {
            succeeded = false;
        }
    }
    co_return succeeded;
}

}  // namespace verdane
