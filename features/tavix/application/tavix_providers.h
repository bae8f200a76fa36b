#pragma once
// The Tavix entries of the container: the REST client for the current user,
// the programme's reads (cache-first: the account's recorded answer shows at
// once, the live one when it arrives), the assignment scores (always live),
// and the per-user draft and pending check-in stores.
//
// A read's entry is a CacheFirstHandle<T> (an AsyncValue<T> state); pages
// watch or listen to it and invalidate it to read again. Each snapshot is
// named by tavixSnapshotKey: "tavix:" + the REST operation [+ ":" + argument].
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/resettable_provider_family.h"
#include "core/di/state_notifier.h"
#include "core/error/platform_errors.h"
#include "core/network/snapshots/cache_first.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include <optional>

namespace verdane {

class TavixApiService;
class TavixCheckinService;
class TavixDraftStore;
class TavixFormDrafts;
class TavixLegacyCheckins;
class TavixPendingCheckinStore;
class UserApi;

// The pair arguments of the paged families, shown with their names in
// alphabetical order: "(checkinId: 12, page: 1)".
struct TavixCheckinPageKey {
    qint64 checkinId = 0;
    qint64 page = 1;
};
struct TavixAssignmentPageKey {
    qint64 assignmentId = 0;
    qint64 page = 1;
};
struct TavixComparisonKey {
    QString left;
    QString right;
};
QString familyKeyText(const TavixCheckinPageKey& key);
QString familyKeyText(const TavixAssignmentPageKey& key);
QString familyKeyText(const TavixComparisonKey& key);

// "tavix:" + operation, and ":" + argument when there is one.
QString tavixSnapshotKey(const QString& operation, const std::optional<QString>& argument = std::nullopt);

// A cache-first read that also tells when its current build's live read has ended.
template <typename T>
class TavixRead : public CacheFirstHandle<T> {
public:
    using CacheFirstHandle<T>::CacheFirstHandle;
    bool liveReadEnded() const { return liveReadEnded_; }
    void endLiveRead() { liveReadEnded_ = true; }

private:
    bool liveReadEnded_ = false;
};

// An always-live read: loading, then the value or the error.
template <typename T>
class TavixLiveRead : public StateNotifier<AsyncValue<T>> {
public:
    TavixLiveRead() : StateNotifier<AsyncValue<T>>(AsyncValue<T>::loading()) {}
    void publish(AsyncValue<T> value) {
        liveReadEnded_ = !value.isLoading();
        this->setState(std::move(value));
    }
    bool liveReadEnded() const { return liveReadEnded_; }

private:
    bool liveReadEnded_ = false;
};

// A family of reads that can be dropped as a whole.
template <typename T, typename Key>
using TavixReadFamily = ResettableProviderFamily<T, Key>;

extern const Provider<TavixApiService> tavixApiServiceProvider;
extern const Provider<TavixRead<TavixOverview>> tavixOverviewProvider;
extern const Provider<TavixRead<QList<TavixStage>>> tavixStagesProvider;
extern const TavixReadFamily<TavixRead<TavixAssignment>, qint64> tavixAssignmentProvider;
// No view reads it yet; it reads the first page's submissions of the assignment.
extern const TavixReadFamily<TavixRead<TavixPage<TavixSubmission>>, TavixAssignmentPageKey>
    tavixAssignmentSubmissionsProvider;
extern const TavixReadFamily<TavixRead<TavixSubmission>, QString> tavixSubmissionProvider;
// The service has no comparison read yet: the entry holds an empty comparison.
extern const TavixReadFamily<TavixRead<TavixComparison>, TavixComparisonKey> tavixComparisonProvider;
// Every published score of every assignment, stage by stage, newest term and attempt first.
extern const Provider<TavixLiveRead<QList<TavixAssignmentScoreItem>>> tavixAssignmentScoresProvider;
extern const Provider<TavixRead<TavixCreditSummary>> tavixCreditSummaryProvider;
extern const TavixReadFamily<TavixRead<TavixPage<TavixCreditLog>>, qint64> tavixCreditLogsProvider;
extern const Provider<TavixRead<QList<TavixCheckin>>> tavixCheckinsProvider;
extern const TavixReadFamily<TavixRead<TavixCheckin>, qint64> tavixCheckinProvider;
extern const TavixReadFamily<TavixRead<TavixPage<TavixCheckinRecord>>, TavixCheckinPageKey> tavixCheckinRecordsProvider;
extern const TavixReadFamily<TavixRead<TavixPage<TavixCheckinRecord>>, qint64> tavixCheckinTimelineProvider;
extern const Provider<TavixRead<QList<TavixCheckinHistoryCategory>>> tavixCheckinHistoryCategoriesProvider;
extern const TavixReadFamily<TavixRead<TavixCheckinRecord>, QString> tavixCheckinRecordProvider;
extern const TavixReadFamily<TavixRead<TavixPage<TavixTicket>>, qint64> tavixFeedbackTicketsProvider;
extern const Provider<TavixDraftStore> tavixDraftStoreProvider;
// Null while nobody is signed in.
extern const Provider<TavixPendingCheckinStore> tavixPendingCheckinStoreProvider;
// What the check-in pages reach of Tavix, each under its domain interface: the
// REST client's check-in requests, the form drafts, and the older version's
// pending check-ins (null while nobody is signed in).
extern const Provider<TavixCheckinService> tavixCheckinServiceProvider;
extern const Provider<TavixFormDrafts> tavixFormDraftsProvider;
extern const Provider<TavixLegacyCheckins> tavixLegacyCheckinsProvider;
// The goal picker's client for the current user.
extern const Provider<UserApi> formGoalsApiProvider;

// Drops every Tavix read and store so that the next reader builds it for the
// account signed in now (the sign-in and sign-out clean-ups).
void invalidateTavixProviders(ProviderContainer& container);

// Set once the reader of a walk is gone (the entry dropped, the user changed):
// the walk then sends no further request and fails with TavixWalkStopped.
using TavixWalkStop = std::shared_ptr<const bool>;
class TavixWalkStopped : public StateError {
public:
    TavixWalkStopped() : StateError(QStringLiteral("The read ended before the walk")) {}
};

// The score rows of one assignment: at most 100 pages of its submissions,
// the ones with a published score.
QCoro::Task<QList<TavixAssignmentScoreItem>> loadTavixAssignmentScores(std::shared_ptr<TavixApiService> api,
                                                                       TavixStage stage, TavixAssignment assignment,
                                                                       TavixWalkStop stop = nullptr);
// Every assignment's rows side by side, joined and sorted; the first failure fails the whole list.
QCoro::Task<QList<TavixAssignmentScoreItem>> loadTavixScores(std::shared_ptr<TavixApiService> api,
                                                             QList<TavixStage> stages, TavixWalkStop stop = nullptr);

}  // namespace verdane
