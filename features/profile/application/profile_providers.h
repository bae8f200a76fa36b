#pragma once
// The profile's container entries: the REST client and the cache of the
// signed-in user, the controller, what the views derive from it, and the two
// cache-first points reads. Every per-user entry watches
// `currentUserIdProvider`, so another account gets new ones.
#include "core/di/provider.h"
#include "core/network/snapshots/cache_first.h"
#include "features/profile/domain/entities/balance_entities.h"
#include "features/profile/domain/entities/user_profile.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace verdane {

class AvatarFileService;
class OneShotTimers;
class ProfileController;
class ProfileLocalDatasource;
class UserApiService;
class UserProfileReader;

// The time the profile's rules read; the system time unless a test overrides it.
extern const Provider<std::function<QDateTime()>> profileClockProvider;
// The profile's timers (the membership expiry, the daily-reward refresh).
extern const Provider<OneShotTimers> profileTimersProvider;

extern const Provider<UserApiService> userApiServiceProvider;
// The same service, for the features that only read the profile.
extern const Provider<UserProfileReader> userProfileReaderProvider;
extern const Provider<AvatarFileService> avatarFileServiceProvider;
extern const Provider<ProfileLocalDatasource> profileLocalDatasourceProvider;
extern const Provider<ProfileController> profileControllerProvider;
// The controller's profile; rebuilt with every change of the controller's state.
extern const Provider<std::optional<UserProfile>> currentUserProfileProvider;
// The controller's avatar URL; announces a change only when the URL changes.
extern const Provider<StateController<std::optional<QString>>> currentUserAvatarUrlProvider;

// One page of the ledger as the points page asks for it; the start and end
// are never set by this client and are not sent.
struct BalanceLedgerQuery {
    std::optional<QString> changeType;
    std::optional<QDateTime> endDate;
    std::optional<QDateTime> startDate;
    int page = 1;
    int size = 20;

    // "BalanceLedgerQuery(changeType: EARN, endDate: null, startDate: null, page: 1, size: 20)".
    QString toString() const;
    bool operator==(const BalanceLedgerQuery&) const = default;
};
QString familyKeyText(const BalanceLedgerQuery& query);

using BalanceOverviewRead = CacheFirstHandle<BalanceOverview>;
using BalanceLedgerRead = CacheFirstHandle<BalanceLedgerPage>;

// Page key "balance-overview".
extern const Provider<BalanceOverviewRead> balanceOverviewProvider;
// Page key "balance-ledger:" + the query's text form.
extern const ProviderFamily<BalanceLedgerRead, BalanceLedgerQuery> balanceLedgerProvider;

// The query's page: ServerException with the envelope's code and message for
// a code other than 200; FormatException "Missing balance ledger page" without data.
QCoro::Task<BalanceLedgerPage> readBalanceLedger(std::shared_ptr<UserApiService> api, BalanceLedgerQuery query);
// The overview; StateError with the envelope's message for a code other than 200 or no data.
QCoro::Task<BalanceOverview> readBalanceOverview(std::shared_ptr<UserApiService> api);

// Drops the overview and every ledger page (the points changed elsewhere).
void invalidateBalanceProviders(ProviderContainer& container);

}  // namespace verdane
