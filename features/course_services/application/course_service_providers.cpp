/*
 * Builds the repositories of the signed-in account from its user id, the API client and the
 * database, and starts the cache-first reads of the two team-summary lists. The repositories watch
 * those three parts, and the lists watch their repository, so a change of account or client
 * travels down to the lists. A list's handle is returned at once while its load runs among the
 * container's tasks. The history also watches the refresh counter, so a bump renews it and leaves
 * the available summaries alone.
 */
#include "features/course_services/application/course_service_providers.h"

#include "core/database/database_provider.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/platform/container_tasks.h"
#include "features/auth/application/auth_providers.h"
#include "features/course_services/domain/course_service_entities.h"
#include "features/course_services/domain/course_service_page.h"

#include <QDateTime>

namespace verdane {
namespace {

// The whole list comes from a single call, unlike the paged history, and keeps the order in which
// the service gave it.
QCoro::Task<std::vector<TeamSummaryAvailable>> readTeamSummaries(std::shared_ptr<CourseServiceRepository> repository) {
    auto reading = repository->available();
    const std::vector<Json> entries = co_await std::move(reading);
    std::vector<TeamSummaryAvailable> available;
    available.reserve(entries.size());
    for (const Json& entry : entries) {
        available.push_back(TeamSummaryAvailable::fromJson(entry));
    }
    co_return available;
}

// The pages one after another until the last; a list that never ends is refused.
QCoro::Task<std::vector<TeamSummarySubmission>> readTeamSummaryHistory(
    std::shared_ptr<CourseServiceRepository> repository) {
    // Pages 1 to 1000 are read at most. If page 1000 is neither last nor empty, the read throws
    // and the submissions gathered so far are not returned as a partial list.
    constexpr int kHistoryPageLimit = 1000;
    std::vector<TeamSummarySubmission> submissions;
    for (int number = 1; number <= kHistoryPageLimit; ++number) {
        // One page at a time, because only its answer tells whether another follows.
        auto reading = repository->submissions(number);
        const Json read = co_await std::move(reading);
        const CourseServicePageItems page = courseServicePageItems(read);
        for (const TeamSummarySubmission& submission : courseServiceEntities<TeamSummarySubmission>(page.items)) {
            submissions.push_back(submission);
        }
        // Tested after the items were added, so the last page's own items count: pages of 20, 20
        // and 5, the third marked last, give 45 submissions in three requests. An empty page ends
        // the walk even without the mark.
        if (page.last || page.items.isEmpty()) {
            co_return submissions;
        }
    }
    throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
}

}  // namespace

const Provider<CourseServiceRepository> courseServiceRepositoryProvider{
    "courseServiceRepositoryProvider", [](Ref& ref) {
        // Signed out, the repository acts for nobody: its requests are refused
        // by UserApi and its documents by the store, so an open page shows an
        // error instead of losing its container entry.
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
        // The documents' scope is made from the server as well as the user, so the same user id at
        // another server has a scope of its own.
        const QString baseUrl = client->httpClient()->options().baseUrl;
        const std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
        auto documents = std::make_shared<AccountDocumentStore>(database, readAccountScope(baseUrl, userId));
        return std::make_shared<CourseServiceRepository>(UserApi(client->httpClient(), userId), std::move(documents));
    }};

const Provider<CourseAiConsentRepository> courseAiConsentRepositoryProvider{
    "courseAiConsentRepositoryProvider", [](Ref& ref) {
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
        const QString baseUrl = client->httpClient()->options().baseUrl;
        const std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
        auto documents = std::make_shared<AccountDocumentStore>(database, readAccountScope(baseUrl, userId));
        // The repository asks the clock anew at each call instead of keeping the time of its
        // construction. The provider is defined further down, which works because this body runs
        // on demand.
        const std::shared_ptr<std::function<qint64()>> clock = ref.read(courseServiceClockProvider);
        return std::make_shared<CourseAiConsentRepository>(UserApi(client->httpClient(), userId), std::move(documents),
                                                           [clock] { return (*clock)(); });
    }};

namespace {

// A team summary list read cache first under the signed-in account, kept under `cacheKey`.
template <typename Handle, typename Read>
std::shared_ptr<Handle> teamSummariesRead(Ref& ref, const std::shared_ptr<CourseServiceRepository>& repository,
                                          const QString& cacheKey, Read read) {
    // Client and database are read without a watch: the callers watch the repository, which is
    // rebuilt when either changes.
    const std::shared_ptr<ApiClient> client = ref.read(apiClientProvider);
    const QString baseUrl = client->httpClient()->options().baseUrl;
    // Taken from the repository, so that the cache entry and the requests belong to the same
    // account.
    const QString userId = repository->userId();
    const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
    // The callback captures copies and not `ref`, since it may be called after this function has
    // returned.
    auto handle = std::make_shared<Handle>(
        [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
    // Started but not awaited, as a provider's body cannot suspend. The closure shares ownership
    // of the repository, which therefore lasts until the read is over even if its provider has
    // replaced it.
    ref.read(containerTasksProvider)->start(handle->load(cacheKey, [repository, read] { return read(repository); }));
    return handle;
}

}  // namespace

const Provider<TeamSummariesRead> teamSummariesProvider{
    "teamSummariesProvider",
    [](Ref& ref) {
        const std::shared_ptr<CourseServiceRepository> repository = ref.watch(courseServiceRepositoryProvider);
        return teamSummariesRead<TeamSummariesRead>(ref, repository, QStringLiteral("service-summaries"),
                                                    readTeamSummaries);
    },
    Lifetime::autoDispose};

const Provider<TeamSummaryHistoryRead> teamSummaryHistoryProvider{
    "teamSummaryHistoryProvider",
    [](Ref& ref) {
        const std::shared_ptr<CourseServiceRepository> repository = ref.watch(courseServiceRepositoryProvider);
        // Watched for its effect only: the value is not used, but a bump discards this handle and
        // builds another, which starts a new load.
        ref.watch(courseServiceRefreshProvider);
        return teamSummariesRead<TeamSummaryHistoryRead>(ref, repository, QStringLiteral("service-summary-history"),
                                                         readTeamSummaryHistory);
    },
    Lifetime::autoDispose};

const Provider<OneShotTimers> courseServiceTimersProvider{"courseServiceTimersProvider",
                                                          [](Ref&) { return systemOneShotTimers(); }};

// This is wall time, so setting the device's clock moves it, while a change of time zone does not.
const Provider<std::function<qint64()>> courseServiceClockProvider{"courseServiceClockProvider", [](Ref&) {
    return std::make_shared<std::function<qint64()>>([] { return QDateTime::currentMSecsSinceEpoch(); });
}};

// Not autoDispose, unlike the lists: whoever bumps the counter and the history that watches it
// must share one object, or the bump would go unnoticed.
const Provider<RefreshCounter> courseServiceRefreshProvider{"courseServiceRefreshProvider",
                                                            [](Ref&) { return std::make_shared<RefreshCounter>(); }};

}  // namespace verdane
