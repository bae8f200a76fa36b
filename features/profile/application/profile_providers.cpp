/*
 * Builds the profile's services, its controller and the values derived from it, and the
 * cache-first reads of the points overview and ledger. Entries watch what must renew them and read
 * what they need only while building, so an account change passes from the user ID through the API
 * service to the controller and the points reads. A points entry hands out its handle at once
 * while the load runs as a container task through readBalanceOverview or readBalanceLedger, which
 * turn a failed envelope into an exception. invalidateBalanceProviders drops these reads after a
 * change of the points.
 */
#include "features/profile/application/profile_providers.h"

#include "core/database/database_provider.h"
#include "core/error/app_exceptions.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/upload/avatar_file_service.h"
#include "core/platform/container_tasks.h"
#include "core/storage/storage_providers.h"
#include "core/utils/one_shot_timers.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/infrastructure/profile_local_datasource_impl.h"
#include "features/profile/infrastructure/user_api_service.h"

namespace verdane {
namespace {

QString ledgerQueryText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
QString ledgerQueryTime(const std::optional<QDateTime>& time) {
    return time ? time->toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

// Every ledger page watches it, so dropping it drops them all.
const Provider<int> balanceLedgerGenerationProvider{"balanceLedgerGenerationProvider",
                                                    [](Ref&) { return std::make_shared<int>(0); }};

// Watching the API service ties the handle to the account: when the user ID changes, the service
// is built anew and so is the handle. The base URL and the database are only read and cause no
// rebuild. The handle is returned without waiting for the load.
template <typename T, typename Read>
std::shared_ptr<CacheFirstHandle<T>> profileCacheFirst(Ref& ref, QString pageKey, Read read) {
    const std::shared_ptr<UserApiService> api = ref.watch(userApiServiceProvider);
    const QString userId = api->expectedUserId();
    const QString baseUrl = ref.read(apiClientProvider)->httpClient()->options().baseUrl;
    const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
    auto handle = std::make_shared<CacheFirstHandle<T>>(
        [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
    // The lambda holds its own pointer to the service, which keeps it alive for the load even if
    // the service entry is rebuilt in between.
    ref.read(containerTasksProvider)->start(handle->load(std::move(pageKey), [api, read] { return read(api); }));
    return handle;
}

}  // namespace

const Provider<std::function<QDateTime()>> profileClockProvider{
    "profileClockProvider",
    [](Ref&) { return std::make_shared<std::function<QDateTime()>>([] { return QDateTime::currentDateTime(); }); }};

const Provider<OneShotTimers> profileTimersProvider{"profileTimersProvider",
                                                    [](Ref&) { return systemOneShotTimers(); }};

const Provider<UserApiService> userApiServiceProvider{"userApiServiceProvider", [](Ref& ref) {
                                                          const QString userId = *ref.watch(currentUserIdProvider);
                                                          return std::make_shared<UserApiService>(
                                                              ref.read(apiClientProvider), userId);
                                                      }};

const Provider<UserProfileReader> userProfileReaderProvider{
    "userProfileReaderProvider",
    [](Ref& ref) -> std::shared_ptr<UserProfileReader> { return ref.watch(userApiServiceProvider); }};

const Provider<AvatarFileService> avatarFileServiceProvider{
    "avatarFileServiceProvider", [](Ref& ref) {
        const std::shared_ptr<ApiClient> api = ref.read(apiClientProvider);
        return std::make_shared<AvatarFileService>(api->httpClient(), MediaUrlPolicy(api->config()));
    }};

const Provider<ProfileLocalDatasource> profileLocalDatasourceProvider{
    "profileLocalDatasourceProvider", [](Ref& ref) -> std::shared_ptr<ProfileLocalDatasource> {
        const QString userId = *ref.watch(currentUserIdProvider);
        // The clock is copied out while building, so the datasource keeps this one until the entry
        // itself is rebuilt.
        const std::function<QDateTime()> clock = *ref.read(profileClockProvider);
        return std::make_shared<ProfileLocalDatasourceImpl>(ref.read(storageServiceProvider), userId,
                                                            MediaUrlPolicy(ref.read(apiClientProvider)->config()),
                                                            clock);
    }};

const Provider<ProfileController> profileControllerProvider{
    "profileControllerProvider", [](Ref& ref) {
        ref.watch(currentUserIdProvider);
        return std::make_shared<ProfileController>(
            ref.watch(userApiServiceProvider), ref.watch(profileLocalDatasourceProvider),
            ref.watch(avatarFileServiceProvider), ref.watch(imageServiceProvider));
    }};

const Provider<std::optional<UserProfile>> currentUserProfileProvider{
    "currentUserProfileProvider", [](Ref& ref) {
        return std::make_shared<std::optional<UserProfile>>(ref.watch(profileControllerProvider)->state().userProfile);
    }};

const Provider<StateController<std::optional<QString>>> currentUserAvatarUrlProvider{
    "currentUserAvatarUrlProvider", [](Ref& ref) {
        // Read instead of watched: a watch would rebuild this entry, and with it the
        // StateController, on each change of the controller's state. The listener below carries
        // the changes into the same object.
        ProviderContainer& container = ref.container();
        auto url = std::make_shared<StateController<std::optional<QString>>>(
            container.read(profileControllerProvider)->state().avatarUrl);
        // The callback holds the URL weakly, so the subscription doesn't keep it alive; the
        // container is held by reference and must outlive the subscription.
        auto following = std::make_shared<ProviderSubscription>(
            ref.listen(profileControllerProvider, [weak = std::weak_ptr(url), &container] {
                const auto shown = weak.lock();
                if (!shown) {
                    return;
                }
                const std::optional<QString> next = container.read(profileControllerProvider)->state().avatarUrl;
                // Other state changes arrive here too: when only isLoading flips, the URL compares
                // equal and nothing is announced.
                if (next != shown->state()) {
                    shown->setState(next);
                }
            }));
        ref.onDispose([following] { following->close(); });
        return url;
    }};

QString BalanceLedgerQuery::toString() const {
    // The three-argument call fills %1 to %3 in one pass; the two calls after it each take the
    // lowest marker left, %4 and then %5. The text is also part of the ledger's page key, so
    // changing the format changes the key of each page.
    return QStringLiteral("BalanceLedgerQuery(changeType: %1, endDate: %2, startDate: %3, page: %4, size: %5)")
        .arg(ledgerQueryText(changeType), ledgerQueryTime(endDate), ledgerQueryTime(startDate))
        .arg(page)
        .arg(size);
}

QString familyKeyText(const BalanceLedgerQuery& query) { return query.toString(); }

// Only changeType and page go to the service. Both parameters are taken by value because the
// coroutine can outlive the call that started it.
QCoro::Task<BalanceLedgerPage> readBalanceLedger(std::shared_ptr<UserApiService> api, BalanceLedgerQuery query) {
    auto asking = api->getBalanceLedger(query.changeType, query.page);
    ApiResponse<BalanceLedgerPage> answer = co_await std::move(asking);
    // Checked before the data, so an error envelope without data is reported with its code and
    // message and not as a missing page.
    if (answer.code != 200) {
        throw ServerException(answer.message, {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
    }
    if (!answer.data) {
        throw FormatException(QStringLiteral("Missing balance ledger page"));
    }
    co_return std::move(*answer.data);
}

QCoro::Task<BalanceOverview> readBalanceOverview(std::shared_ptr<UserApiService> api) {
    auto asking = api->getBalanceOverview();
    ApiResponse<BalanceOverview> answer = co_await std::move(asking);
    if (answer.code != 200 || !answer.data) {
        throw StateError(answer.message);
    }
    co_return std::move(*answer.data);
}

const Provider<BalanceOverviewRead> balanceOverviewProvider{
    "balanceOverviewProvider",
    [](Ref& ref) {
        return profileCacheFirst<BalanceOverview>(ref, QStringLiteral("balance-overview"), readBalanceOverview);
    },
    Lifetime::autoDispose};

const ProviderFamily<BalanceLedgerRead, BalanceLedgerQuery> balanceLedgerProvider{
    "balanceLedgerProvider",
    [](Ref& ref, const BalanceLedgerQuery& query) {
        // The number itself isn't used; the watch alone links each page to the generation, so one
        // invalidation reaches the pages without a list of their queries.
        ref.watch(balanceLedgerGenerationProvider);
        return profileCacheFirst<BalanceLedgerPage>(
            ref, QStringLiteral("balance-ledger:") + query.toString(),
            [query](std::shared_ptr<UserApiService> api) { return readBalanceLedger(std::move(api), query); });
    },
    Lifetime::autoDispose};

void invalidateBalanceProviders(ProviderContainer& container) {
    container.invalidate(balanceOverviewProvider);
    container.invalidate(balanceLedgerGenerationProvider);
}

}  // namespace verdane
