/*
 * Collects refresh and reload callbacks per domain through the container's wiring and runs a batch
 * of awaited refreshes. Each registration appends to its domain's list, so several views can
 * follow one domain.
 */
#include "features/foreground_sync/application/sync_refresh_hooks.h"

#include "core/di/container_wiring.h"

namespace verdane {

const Provider<SyncRefreshHooks> syncRefreshHooksProvider{"syncRefreshHooksProvider",
                                                          [](Ref&) { return std::make_shared<SyncRefreshHooks>(); }};

void addSyncRefresh(ContainerWiring& wiring, QString name, QString domain, SyncDomainRefresh refresh) {
    // The registered closure copies the callback into the hooks and keeps its own, so it can fill
    // another SyncRefreshHooks later.
    wiring.addRegistration<SyncRefreshHooks>(
        syncRefreshHooksProvider, domain + QStringLiteral(" refreshes ") + name,
        [domain, refresh = std::move(refresh)](SyncRefreshHooks& hooks) { hooks.refreshes[domain].push_back(refresh); });
}

void addSyncReload(ContainerWiring& wiring, QString name, QString domain, SyncDomainReload reload) {
    wiring.addRegistration<SyncRefreshHooks>(
        syncRefreshHooksProvider, domain + QStringLiteral(" reloads ") + name,
        [domain, reload = std::move(reload)](SyncRefreshHooks& hooks) { hooks.reloads[domain].push_back(reload); });
}

QCoro::Task<bool> runSyncRefreshes(ProviderContainer& container, std::vector<SyncDomainRefresh> refreshes) {
    std::vector<QCoro::Task<bool>> running;
    running.reserve(refreshes.size());
    // QCoro tasks start when called, so this loop sets all refreshes going before the first is
    // awaited.
    for (const SyncDomainRefresh& refresh : refreshes) {
        running.push_back(refresh(container));
    }
    bool succeeded = true;
    // A failure doesn't end the loop: with yes, throw, yes, the third is still awaited and the
    // answer is no.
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
