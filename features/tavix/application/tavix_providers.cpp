/*
 * Builds the container entries through which pages read Tavix data. Most go through
 * tavixCacheFirst, which makes a handle for the current account, starts its load as a container
 * task and disposes the handle with the entry. The assignment scores differ: they wait for the
 * stages entry, then walk the submission pages of each assignment and publish one sorted list.
 * Entries watch the user id or something built from it, so a change of account reaches them, while
 * invalidateTavixProviders drops the reads and stores explicitly. Key texts made here name both
 * family entries and stored snapshots.
 */
#include "features/tavix/application/tavix_providers.h"

#include "core/database/database_provider.h"
#include "core/di/guard.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "core/platform/container_tasks.h"
#include "core/platform/settled.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/tavix/infrastructure/tavix_api_service.h"
#include "features/tavix/infrastructure/tavix_draft_store.h"
#include "features/tavix/infrastructure/tavix_pending_checkin_store.h"

#include <algorithm>

namespace verdane {
namespace {

// Upper bound on the pages one assignment's walk requests, so that responses which never report a
// last page cannot keep it running. Page 100 is still read; page 101 is never requested.
constexpr qint64 kTavixScorePageLimit = 100;

// Fills all four places in a single arg call. Chained calls would search the already inserted text
// again, so a value holding "%1" could be replaced by a later argument.
QString tavixPairText(const char* first, const QString& firstValue, const char* second, const QString& secondValue) {
    return QStringLiteral("(%1: %2, %3: %4)")
        .arg(QLatin1String(first), firstValue, QLatin1String(second), secondValue);
}

// The coroutine takes the handle by value, so the handle stays alive until the load has ended even
// if the entry is dropped meanwhile. The end is marked after the await, never while the load is
// still running.
template <typename T, typename Read>
QCoro::Task<> tavixRunRead(std::shared_ptr<TavixRead<T>> handle, QString snapshotKey, Read read) {
    auto loading = handle->load(std::move(snapshotKey), std::move(read));
    co_await std::move(loading);
    handle->endLiveRead();
}

// One cache-first read of the current account: recorded answers first, then
// the live read through the REST client of `tavixApiServiceProvider`.
template <typename T, typename Read>
std::shared_ptr<TavixRead<T>> tavixCacheFirst(Ref& ref, QString snapshotKey, Read read) {
    // Watched, not just read: a new service, for instance after a change of user, makes this entry
    // build again with it.
    const std::shared_ptr<TavixApiService> api = ref.watch(tavixApiServiceProvider);
    // Copied out of the provider's value, since the account callback below runs later than this
    // builder.
    const QString userId = *ref.watch(currentUserIdProvider);
    const QString baseUrl = ref.read(apiClientProvider)->httpClient()->options().baseUrl;
    const std::shared_ptr<AppDatabase> database = ref.read(databaseProvider);
    // The account is fixed here by capturing copies. A handle therefore keeps the user id, base
    // URL and database it was built with, and a change of user needs a new handle, which the watch
    // above brings about.
    auto handle = std::make_shared<TavixRead<T>>(
        [userId, baseUrl, database] { return CacheFirstAccount{userId, baseUrl, database}; });
    // The container's task owner holds the coroutine, because this builder returns at once and
    // cannot await it. The inner lambda keeps the service alive and sends nothing until the load
    // calls it.
    ref.read(containerTasksProvider)->start(tavixRunRead(handle, std::move(snapshotKey), [api, read] {
        return read(api);
    }));
    // Runs when the entry is dropped or built again. The running task may still hold the handle
    // then; endLiveRead afterwards only sets a flag on it.
    ref.onDispose([handle] { handle->dispose(); });
    return handle;
}

}  // namespace

// Part of the snapshot name as well as the shown key: check-in 12, page 1 gives "(checkinId: 12,
// page: 1)". Changing the text would leave snapshots recorded under the old name unfound.
QString familyKeyText(const TavixCheckinPageKey& key) {
    return tavixPairText("checkinId", QString::number(key.checkinId), "page", QString::number(key.page));
}

QString familyKeyText(const TavixAssignmentPageKey& key) {
    return tavixPairText("assignmentId", QString::number(key.assignmentId), "page", QString::number(key.page));
}

// The sides are not put in order, so comparing A with B and B with A are two entries with two
// snapshots.
QString familyKeyText(const TavixComparisonKey& key) { return tavixPairText("left", key.left, "right", key.right); }

// An argument that is present but empty still adds the colon, so it gets another key than no
// argument at all. For example, getAssignment with "7" gives "tavix:getAssignment:7", and
// getOverview alone gives "tavix:getOverview".
QString tavixSnapshotKey(const QString& operation, const std::optional<QString>& argument) {
    QString key = QStringLiteral("tavix:") + operation;
    if (argument) {
        key += u':' + *argument;
    }
    return key;
}

const Provider<TavixApiService> tavixApiServiceProvider{"tavixApiServiceProvider", [](Ref& ref) {
                                                            // The value is not used; the watch only ties the
                                                            // service to the user, so that a new account gets a
                                                            // new service and the reads watching it follow.
                                                            ref.watch(currentUserIdProvider);
                                                            return std::make_shared<TavixApiService>(
                                                                ref.read(apiClientProvider));
                                                        }};

const Provider<TavixRead<TavixOverview>> tavixOverviewProvider{"tavixOverviewProvider", [](Ref& ref) {
    return tavixCacheFirst<TavixOverview>(ref, tavixSnapshotKey(QStringLiteral("getOverview")),
                                          [](std::shared_ptr<TavixApiService> api) { return api->getOverview(); });
}};

const Provider<TavixRead<QList<TavixStage>>> tavixStagesProvider{"tavixStagesProvider", [](Ref& ref) {
    return tavixCacheFirst<QList<TavixStage>>(ref, tavixSnapshotKey(QStringLiteral("listStages")),
                                              [](std::shared_ptr<TavixApiService> api) { return api->listStages(); });
}};

// The id goes into both the snapshot name and the request, and the two must agree or one
// assignment's recorded answer would show for another. The lambda copies the id because the
// builder only gets a reference and the read can run after it has returned.
const TavixReadFamily<TavixRead<TavixAssignment>, qint64> tavixAssignmentProvider{
    "tavixAssignmentProvider", [](Ref& ref, const qint64& id) {
        return tavixCacheFirst<TavixAssignment>(
            ref, tavixSnapshotKey(QStringLiteral("getAssignment"), QString::number(id)),
            [id](std::shared_ptr<TavixApiService> api) { return api->getAssignment(id); });
    }};

const TavixReadFamily<TavixRead<TavixPage<TavixSubmission>>, TavixAssignmentPageKey>
    tavixAssignmentSubmissionsProvider{"tavixAssignmentSubmissionsProvider",
                                       [](Ref& ref, const TavixAssignmentPageKey& key) {
                                           // Both parts of the key enter the name, so each page
                                           // has its own snapshot, such as
                                           // "tavix:listAssignmentSubmissions:(assignmentId: 7,
                                           // page: 2)".
                                           return tavixCacheFirst<TavixPage<TavixSubmission>>(
                                               ref,
                                               tavixSnapshotKey(QStringLiteral("listAssignmentSubmissions"),
                                                                familyKeyText(key)),
                                               [key](std::shared_ptr<TavixApiService> api) {
                                                   return api->listAssignmentSubmissions(key.assignmentId, key.page);
                                               });
                                       }};

const TavixReadFamily<TavixRead<TavixSubmission>, QString> tavixSubmissionProvider{
    "tavixSubmissionProvider", [](Ref& ref, const QString& id) {
        return tavixCacheFirst<TavixSubmission>(
            ref, tavixSnapshotKey(QStringLiteral("getSubmission"), id),
            [id](std::shared_ptr<TavixApiService> api) { return api->getSubmission(id); });
    }};

namespace {
QCoro::Task<TavixComparison> tavixNoComparison() { co_return TavixComparison{}; }
}  // namespace

const TavixReadFamily<TavixRead<TavixComparison>, TavixComparisonKey> tavixComparisonProvider{
    "tavixComparisonProvider", [](Ref& ref, const TavixComparisonKey& key) {
        return tavixCacheFirst<TavixComparison>(ref,
                                                tavixSnapshotKey(QStringLiteral("compareSubmissions"),
                                                                 familyKeyText(key)),
                                                [](std::shared_ptr<TavixApiService>) { return tavixNoComparison(); });
    }};

// Walks the pages one after another, as each answer decides whether there is another. The
// parameters are taken by value because a coroutine outlives the call, and references to the
// caller's loop variables could dangle after a suspension.
QCoro::Task<QList<TavixAssignmentScoreItem>> loadTavixAssignmentScores(std::shared_ptr<TavixApiService> api,
                                                                       TavixStage stage, TavixAssignment assignment,
                                                                       TavixWalkStop stop) {
    QList<TavixAssignmentScoreItem> rows;
    for (qint64 page = 1;; ++page) {
        // Checked before each request. A stop set while a page is on its way takes effect at the
        // next turn; if that page was the last one, the walk still completes normally. A null stop
        // means the walk cannot be stopped.
        if (stop && *stop) {
            throw TavixWalkStopped();
        }
        auto reading = api->listAssignmentSubmissions(assignment.assignmentId, page);
        const TavixPage<TavixSubmission> submissions = co_await std::move(reading);
        for (const TavixSubmission& submission : submissions.content) {
            // Both tests are for presence, so a published score of zero still gives a row, while
            // an ungraded submission or a grade without a score gives none.
            if (submission.currentPublishedGrade && submission.currentPublishedGrade->score) {
                rows.append({submission, assignment.maxCredits, stage.sortOrder, assignment.sortOrder});
            }
        }
        // Any one of the three ends the walk. With totalPages 3 and no last flag, pages 1, 2 and 3
        // are read; with totalPages 0, the walk ends after page 1.
        if (submissions.last || page >= submissions.totalPages || page >= kTavixScorePageLimit) {
            break;
        }
    }
    co_return rows;
}

// Runs one walk per assignment and joins the results. No stages, or stages without assignments,
// give an empty list without a request.
QCoro::Task<QList<TavixAssignmentScoreItem>> loadTavixScores(std::shared_ptr<TavixApiService> api,
                                                             QList<TavixStage> stages, TavixWalkStop stop) {
    // A QCoro task starts running when it is created, so this loop sets all the walks going before
    // the first is awaited. Awaiting each inside the loop would make them run one after another.
    std::vector<QCoro::Task<Settled<QList<TavixAssignmentScoreItem>>>> loads;
    for (const TavixStage& stage : stages) {
        for (const TavixAssignment& assignment : stage.assignments) {
            loads.push_back(settled(loadTavixAssignmentScores(api, stage, assignment, stop)));
        }
    }
    QList<TavixAssignmentScoreItem> rows;
    std::exception_ptr firstError;
    // All walks are awaited even after a failure, so none is left running behind the caller's
    // back. The error kept is the first in stage and assignment order, not the first in time.
    for (auto& load : loads) {
        Settled<QList<TavixAssignmentScoreItem>> outcome = co_await std::move(load);
        if (outcome.error && !firstError) {
            firstError = outcome.error;
        } else if (outcome.value) {
            rows.append(*outcome.value);
        }
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
    // Stages and assignments ascend, terms and attempts descend. Within one assignment, term 5
    // attempt 2 comes before term 5 attempt 1, and both come before term 4 attempt 3. Rows equal
    // in all four keep the order in which they were joined.
    std::stable_sort(rows.begin(), rows.end(), [](const TavixAssignmentScoreItem& a, const TavixAssignmentScoreItem& b) {
        if (a.stageSortOrder != b.stageSortOrder) {
            return a.stageSortOrder < b.stageSortOrder;
        }
        if (a.assignmentSortOrder != b.assignmentSortOrder) {
            return a.assignmentSortOrder < b.assignmentSortOrder;
        }
        if (a.submission.termId != b.submission.termId) {
            return a.submission.termId > b.submission.termId;
        }
        return a.submission.attemptNo > b.submission.attemptNo;
    });
    co_return rows;
}

namespace {

// Holds the notifier, service and stop flag by value for the whole walk, and hands over the
// finished outcome in one step, so no partial list is shown.
QCoro::Task<> tavixPublishScores(std::shared_ptr<TavixLiveRead<QList<TavixAssignmentScoreItem>>> read,
                                 std::shared_ptr<TavixApiService> api, QList<TavixStage> stages, TavixWalkStop stop) {
    const auto self = guardOf(read.get());
    auto loading = AsyncValue<QList<TavixAssignmentScoreItem>>::guard(loadTavixScores(api, std::move(stages), stop));
    AsyncValue<QList<TavixAssignmentScoreItem>> outcome = co_await std::move(loading);
    // Tested after the await, since the entry may have been dropped while the walk was running.
    if (self) {
        self->publish(std::move(outcome));
    }
}

}  // namespace

// The entry starts out loading and returns its notifier at once; the walk fills it later. It has
// no snapshot, so nothing shows before the walk ends.
const Provider<TavixLiveRead<QList<TavixAssignmentScoreItem>>> tavixAssignmentScoresProvider{
    "tavixAssignmentScoresProvider", [](Ref& ref) {
        const std::shared_ptr<TavixApiService> api = ref.watch(tavixApiServiceProvider);
        const std::shared_ptr<TavixRead<QList<TavixStage>>> stages = ref.watch(tavixStagesProvider);
        auto read = std::make_shared<TavixLiveRead<QList<TavixAssignmentScoreItem>>>();
        auto stopped = std::make_shared<bool>(false);
        const AsyncValue<QList<TavixStage>>& state = stages->state();
        // Only a settled stages state is acted on. An error that is not being retried is passed on
        // without a walk; a value that is still loading starts none, and the entry stays loading,
        // so a walk is not spent on a list about to be replaced.
        if (state.hasError() && !state.isLoading()) {
            read->publish(AsyncValue<QList<TavixAssignmentScoreItem>>::error(state.error()));
        } else if (!state.isLoading() && state.hasValue()) {
            ref.read(containerTasksProvider)->start(tavixPublishScores(read, api, *state.valueOrNull(), stopped));
        }
        // The flag is shared with the running walks, which see it before their next page. It is
        // set before the notifier is disposed, so no new request follows for a reader that has
        // gone.
        ref.onDispose([read, stopped] {
            *stopped = true;
            read->dispose();
        });
        return read;
    }};

const Provider<TavixRead<TavixCreditSummary>> tavixCreditSummaryProvider{"tavixCreditSummaryProvider", [](Ref& ref) {
    return tavixCacheFirst<TavixCreditSummary>(
        ref, tavixSnapshotKey(QStringLiteral("getCreditSummary")),
        [](std::shared_ptr<TavixApiService> api) { return api->getCreditSummary(); });
}};

// One entry and one snapshot per page number, so reading page 2 leaves page 1 as it was.
const TavixReadFamily<TavixRead<TavixPage<TavixCreditLog>>, qint64> tavixCreditLogsProvider{
    "tavixCreditLogsProvider", [](Ref& ref, const qint64& page) {
        return tavixCacheFirst<TavixPage<TavixCreditLog>>(
            ref, tavixSnapshotKey(QStringLiteral("listCreditLogs"), QString::number(page)),
            [page](std::shared_ptr<TavixApiService> api) { return api->listCreditLogs(page); });
    }};

const Provider<TavixRead<QList<TavixCheckin>>> tavixCheckinsProvider{"tavixCheckinsProvider", [](Ref& ref) {
    return tavixCacheFirst<QList<TavixCheckin>>(ref, tavixSnapshotKey(QStringLiteral("listCheckins")),
                                                [](std::shared_ptr<TavixApiService> api) { return api->listCheckins(); });
}};

const TavixReadFamily<TavixRead<TavixCheckin>, qint64> tavixCheckinProvider{
    "tavixCheckinProvider", [](Ref& ref, const qint64& id) {
        return tavixCacheFirst<TavixCheckin>(ref, tavixSnapshotKey(QStringLiteral("getCheckin"), QString::number(id)),
                                             [id](std::shared_ptr<TavixApiService> api) { return api->getCheckin(id); });
    }};

const TavixReadFamily<TavixRead<TavixPage<TavixCheckinRecord>>, TavixCheckinPageKey> tavixCheckinRecordsProvider{
    "tavixCheckinRecordsProvider", [](Ref& ref, const TavixCheckinPageKey& key) {
        return tavixCacheFirst<TavixPage<TavixCheckinRecord>>(
            ref, tavixSnapshotKey(QStringLiteral("listCheckinRecords"), familyKeyText(key)),
            [key](std::shared_ptr<TavixApiService> api) { return api->listCheckinRecords(key.checkinId, key.page); });
    }};

const TavixReadFamily<TavixRead<TavixPage<TavixCheckinRecord>>, qint64> tavixCheckinTimelineProvider{
    "tavixCheckinTimelineProvider", [](Ref& ref, const qint64& page) {
        return tavixCacheFirst<TavixPage<TavixCheckinRecord>>(
            ref, tavixSnapshotKey(QStringLiteral("listCheckinTimeline"), QString::number(page)),
            [page](std::shared_ptr<TavixApiService> api) { return api->listCheckinTimeline(page); });
    }};

// Uses a fixed snapshot name rather than one made from the operation, so it must be kept for
// recorded answers to be found. It is also the only entry here declared autoDispose.
const Provider<TavixRead<QList<TavixCheckinHistoryCategory>>> tavixCheckinHistoryCategoriesProvider{
    "tavixCheckinHistoryCategoriesProvider",
    [](Ref& ref) {
        return tavixCacheFirst<QList<TavixCheckinHistoryCategory>>(
            ref, QStringLiteral("tavix:history-categories"),
            [](std::shared_ptr<TavixApiService> api) { return api->listCheckinHistoryCategories(); });
    },
    Lifetime::autoDispose};

const TavixReadFamily<TavixRead<TavixCheckinRecord>, QString> tavixCheckinRecordProvider{
    "tavixCheckinRecordProvider", [](Ref& ref, const QString& id) {
        return tavixCacheFirst<TavixCheckinRecord>(
            ref, tavixSnapshotKey(QStringLiteral("getCheckinRecord"), id),
            [id](std::shared_ptr<TavixApiService> api) { return api->getCheckinRecord(id); });
    }};

const TavixReadFamily<TavixRead<TavixPage<TavixTicket>>, qint64> tavixFeedbackTicketsProvider{
    "tavixFeedbackTicketsProvider", [](Ref& ref, const qint64& page) {
        return tavixCacheFirst<TavixPage<TavixTicket>>(
            ref, tavixSnapshotKey(QStringLiteral("listFeedbackTickets"), QString::number(page)),
            [page](std::shared_ptr<TavixApiService> api) { return api->listFeedbackTickets(page); });
    }};

// The store is made for one user id, so a change of user yields a new store instead of pointing
// the old one at other drafts.
const Provider<TavixDraftStore> tavixDraftStoreProvider{"tavixDraftStoreProvider", [](Ref& ref) {
    const QString userId = *ref.watch(currentUserIdProvider);
    return std::make_shared<TavixDraftStore>(ref.read(storageServiceProvider), userId);
}};

// The return type is spelled out because the lambda returns nullptr on one path and a store on the
// other, which could not be deduced. Readers must check for null.
const Provider<TavixPendingCheckinStore> tavixPendingCheckinStoreProvider{
    "tavixPendingCheckinStoreProvider", [](Ref& ref) -> std::shared_ptr<TavixPendingCheckinStore> {
        const QString userId = *ref.watch(currentUserIdProvider);
        if (isSignedOutUserId(userId)) {
            return nullptr;
        }
        return std::make_shared<TavixPendingCheckinStore>(ref.read(storageServiceProvider), userId);
    }};

// Hands out the same service object under a narrower type, so both providers share one instance.
// The next two entries do likewise for the two stores.
const Provider<TavixCheckinService> tavixCheckinServiceProvider{
    "tavixCheckinServiceProvider",
    [](Ref& ref) -> std::shared_ptr<TavixCheckinService> { return ref.watch(tavixApiServiceProvider); }};

const Provider<TavixFormDrafts> tavixFormDraftsProvider{
    "tavixFormDraftsProvider", [](Ref& ref) -> std::shared_ptr<TavixFormDrafts> { return ref.watch(tavixDraftStoreProvider); }};

// A null store passes through as a null interface, so the signed-out case must be checked here
// too.
const Provider<TavixLegacyCheckins> tavixLegacyCheckinsProvider{
    "tavixLegacyCheckinsProvider",
    [](Ref& ref) -> std::shared_ptr<TavixLegacyCheckins> { return ref.watch(tavixPendingCheckinStoreProvider); }};

const Provider<UserApi> formGoalsApiProvider{"formGoalsApiProvider", [](Ref& ref) {
    const QString userId = *ref.watch(currentUserIdProvider);
    return std::make_shared<UserApi>(ref.watch(apiClientProvider)->httpClient(), userId);
}};

// Single entries go through the container, families through invalidateAll, which covers all their
// keys. A new read or store must be added here, or it would miss this clean-up. The service, the
// interface entries and the goal client are not listed; they follow the providers they watch.
void invalidateTavixProviders(ProviderContainer& container) {
    container.invalidate(tavixOverviewProvider);
    container.invalidate(tavixStagesProvider);
    tavixAssignmentProvider.invalidateAll(container);
    tavixAssignmentSubmissionsProvider.invalidateAll(container);
    tavixSubmissionProvider.invalidateAll(container);
    tavixComparisonProvider.invalidateAll(container);
    container.invalidate(tavixAssignmentScoresProvider);
    container.invalidate(tavixCreditSummaryProvider);
    tavixCreditLogsProvider.invalidateAll(container);
    container.invalidate(tavixCheckinsProvider);
    tavixCheckinProvider.invalidateAll(container);
    tavixCheckinRecordsProvider.invalidateAll(container);
    tavixCheckinTimelineProvider.invalidateAll(container);
    container.invalidate(tavixCheckinHistoryCategoriesProvider);
    tavixCheckinRecordProvider.invalidateAll(container);
    tavixFeedbackTicketsProvider.invalidateAll(container);
    container.invalidate(tavixDraftStoreProvider);
    container.invalidate(tavixPendingCheckinStoreProvider);
}

}  // namespace verdane
