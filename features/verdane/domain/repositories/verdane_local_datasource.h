#pragma once
// The per-user caches of actions and commitments in the app database. Every
// statement is confined to the current user's rows, and every write first
// refuses ids that another account's cached rows hold.
//
// Each store numbers its writes. A complete snapshot replace given the mark
// taken when its download started keeps every row written, changed or
// removed after that mark as it is, so an older download never reverts a
// newer write.
#include "features/verdane/domain/repositories/action_repository.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {
class DatabaseSession;
}  // namespace verdane

namespace verdane::domain {

// The number of a store's writes so far.
using CacheWriteMark = qint64;

// What a store's cached actions were when a download began, read while the
// download runs. A replace uses it instead of reading the cache again when
// nothing at all was written to the database since it was read.
struct CachedActionsBaseline;

// Writes that run on the database worker inside a transaction their caller
// opens, so they commit or roll back together with the caller's own.
using CacheWriteStep = std::function<void(DatabaseSession&)>;

class ActionLocalDatasource {
public:
    virtual ~ActionLocalDatasource() = default;

    // Upserts every action with its links in one transaction; CacheException on failure.
    virtual QCoro::Task<> mergeActions(QList<ActionEntity> actions) = 0;
    // The upserts of mergeActions as a step of the caller's transaction,
    // counted as this store's write now; the step throws CacheException.
    virtual CacheWriteStep mergeActionsStep(QList<ActionEntity> actions) = 0;
    // 0 on any failure.
    virtual QCoro::Task<qint64> getCachedActionsCount() = 0;
    // Newest first, 50 a page from page 1; empty on any failure.
    virtual QCoro::Task<QList<ActionEntity>> getCachedActionsPaged(int page) = 0;
    // Replaces the user's whole cache by a complete snapshot in one transaction; CacheException on failure.
    virtual QCoro::Task<> cacheActions(QList<ActionEntity> snapshot,
                                       std::optional<CacheWriteMark> downloadStarted = std::nullopt,
                                       std::shared_ptr<const CachedActionsBaseline> baseline = nullptr) = 0;
    // The user's cached actions as they are now, for a later cacheActions; CacheException on failure.
    virtual QCoro::Task<std::shared_ptr<const CachedActionsBaseline>> readCachedActionsBaseline() = 0;
    // Compares `part` of the snapshot that a later cacheActions(…, baseline)
    // is given with the baseline, on the database worker while the rest
    // downloads, so that the replace finds those rows compared already. It
    // writes nothing and never fails: a row it could not compare is compared
    // by the replace, as is every row once anything was written since the
    // baseline was read.
    virtual QCoro::Task<> compareWithBaseline(std::shared_ptr<const CachedActionsBaseline> baseline,
                                              QList<ActionEntity> part) = 0;
    // Upserts one action with its links; never fails.
    virtual QCoro::Task<> cacheActionDetail(ActionEntity action) = 0;
    // Absent when not cached for this user, or on any failure.
    virtual QCoro::Task<std::optional<ActionEntity>> getCachedActionDetail(QString actionId) = 0;
    // Newest first; empty on any failure.
    virtual QCoro::Task<QList<ActionEntity>> searchCachedActions(ActionSearchFilters filters) = 0;
    // Newest first; empty on any failure.
    virtual QCoro::Task<QList<ActionEntity>> getCachedActions() = 0;
    // As cacheActionDetail.
    virtual QCoro::Task<> addActionToCache(ActionEntity action) = 0;
    // Removes the action and its cached commitments; never fails.
    virtual QCoro::Task<> removeActionFromCache(QString actionId) = 0;

    virtual CacheWriteMark writeMark() const = 0;
};

class CommitmentLocalDatasource {
public:
    virtual ~CommitmentLocalDatasource() = default;

    // Writes one commitment over a row of the same id; CacheException on failure.
    virtual QCoro::Task<> addCommitmentToCache(CommitmentEntity commitment) = 0;
    // addCommitmentToCache for each commitment in order, as one step of the
    // caller's transaction, counted as this store's writes now; the step throws CacheException.
    virtual CacheWriteStep addCommitmentsStep(QList<CommitmentEntity> commitments) = 0;
    // Sets status and completion time of the user's commitment; nothing when not cached.
    virtual QCoro::Task<> updateCommitmentInCache(QString commitmentId, CommitmentStatus status,
                                                  QDateTime completedAt) = 0;
    virtual QCoro::Task<> removeCommitmentFromCache(QString commitmentId) = 0;
    // Replaces the user's commitments by a complete snapshot in one transaction; CacheException on failure.
    virtual QCoro::Task<> cacheCommitments(QList<CommitmentEntity> snapshot,
                                           std::optional<CacheWriteMark> downloadStarted = std::nullopt) = 0;
    // By deadline, those without one first; empty on any failure.
    virtual QCoro::Task<QList<CommitmentEntity>> getCachedCommitments() = 0;

    virtual CacheWriteMark writeMark() const = 0;
};

}  // namespace verdane::domain
