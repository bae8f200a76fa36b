#pragma once
// What each subsystem refreshes when the change feed reports one of its
// domains. A subsystem adds its own in its wiring function, so the change feed
// never needs to know them:
//
//   addSyncRefresh(wiring, QStringLiteral("unreadCount"), syncDomain::notifications,
//       [](ProviderContainer& c) { return reloadUnreadCount(c); });         // awaited, retried after a failure
//   addSyncReload(wiring, QStringLiteral("conversations"), syncDomain::aiConversations,
//       [](ProviderContainer& c) { c.invalidate(aiConversationsProvider); });  // at once, never retried
//
// A domain without registrations has nothing on screen to refresh yet: its
// refresh succeeds at once.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace verdane {

class ContainerWiring;

// Answers whether the views now show the service's data.
using SyncDomainRefresh = std::function<QCoro::Task<bool>(ProviderContainer&)>;
using SyncDomainReload = std::function<void(ProviderContainer&)>;

struct SyncRefreshHooks {
    std::map<QString, std::vector<SyncDomainRefresh>> refreshes;
    std::map<QString, std::vector<SyncDomainReload>> reloads;
};

// Everything wired into the container; nothing unless wired.
extern const Provider<SyncRefreshHooks> syncRefreshHooksProvider;

void addSyncRefresh(ContainerWiring& wiring, QString name, QString domain, SyncDomainRefresh refresh);
void addSyncReload(ContainerWiring& wiring, QString name, QString domain, SyncDomainReload reload);

// Runs all refreshes together and answers yes when each of them did (a throw is a no).
QCoro::Task<bool> runSyncRefreshes(ProviderContainer& container, std::vector<SyncDomainRefresh> refreshes);

}  // namespace verdane
