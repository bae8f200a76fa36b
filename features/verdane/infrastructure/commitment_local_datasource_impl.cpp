/*
 * Keeps one user's commitments in the database and lets a downloaded list replace them without
 * undoing writes made during the download. Writes to single ids are numbered by noteWrite at the
 * call, before the database work starts. A caller takes writeMark before downloading and passes it
 * to cacheCommitments, which leaves the ids numbered after it as they are. The database work runs
 * on copies of what it needs, not on the datasource itself. Write failures surface as
 * CacheException, while a failed read gives an empty list.
 */
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"

#include "features/verdane/infrastructure/verdane_cache_rows.h"

#include "core/database/database_session.h"
#include "core/database/id_chunks.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"

#include <QSet>

namespace verdane::domain {
namespace {

// Throws when one of the ids is already stored for another user. The inserts below overwrite a row
// with the same key, so this has to run before them in the same transaction, or one account could
// take over another's row.
void assertCommitmentIdsAvailable(DatabaseSession& session, const QString& userId, const QStringList& ids) {
    for (SqlArgs chunk : idChunks(ids)) {
        const QString sql =
            QStringLiteral("SELECT commitment_id FROM commitments WHERE user_id <> ? AND commitment_id IN (%1) LIMIT 1")
                .arg(cache::placeholders(chunk.size()));
        // The user id is bound first because its placeholder stands before the IN list. It is
        // added after the SQL is built, so that only ids are counted: 3 ids give 3 placeholders in
        // the list and 4 arguments.
        chunk.insert(chunk.begin(), userId);
        const SqlRows found = session.customSelect(sql, chunk);
        if (!found.rows.empty()) {
            throw CacheException(QStringLiteral("检测到跨账号承诺缓存主键冲突，已拒绝覆盖: ") +
                                 std::get<QString>(found.rows.front().front()));
        }
    }
}

// The action id when that action is cached for this user, else none.
std::optional<QString> cachedOwnerActionId(DatabaseSession& session, const QString& userId,
                                           const std::optional<QString>& actionId) {
    // A missing or empty action id needs no query.
    if (!actionId || actionId->isEmpty()) {
        return std::nullopt;
    }
    const SqlRows found = session.customSelect(
        QStringLiteral("SELECT 1 FROM actions WHERE action_id = ? AND user_id = ? LIMIT 1"), {*actionId, userId});
    return found.rows.empty() ? std::nullopt : actionId;
}

// The commitments over rows of the same ids, in order, each tied to its action
// when that action is cached for this user. No commitment, no statement.
void upsertCommitmentRows(DatabaseSession& session, const CommitmentsTable& table, const QString& userId,
                          const QList<CommitmentEntity>& commitments) {
    if (commitments.isEmpty()) {
        return;
    }
    QStringList ids;
    QStringList actionIds;
    for (const CommitmentEntity& commitment : commitments) {
        ids.append(commitment.id);
        if (commitment.actionId && !commitment.actionId->isEmpty()) {
            actionIds.append(*commitment.actionId);
        }
    }
    // The whole batch is checked before its first row is written.
    assertCommitmentIdsAvailable(session, userId, ids);
    // The owners are looked up in chunks for the whole batch, not once per commitment. Repeated
    // action ids do no harm, since the result is a set.
    QSet<QString> cachedActions;
    for (SqlArgs chunk : idChunks(actionIds)) {
        const QString sql = QStringLiteral("SELECT action_id FROM actions WHERE user_id = ? AND action_id IN (%1)")
                                .arg(cache::placeholders(chunk.size()));
        chunk.insert(chunk.begin(), userId);
        session.forEachRow(sql, chunk, [&cachedActions](const SqliteStatement& row) {
            cachedActions.insert(std::get<QString>(row.column(0)));
        });
    }
    std::vector<ColumnValues> rows;
    rows.reserve(std::size_t(commitments.size()));
    for (const CommitmentEntity& commitment : commitments) {
        // An empty action id was not looked up above, so it is stored as no action.
        const bool owned = commitment.actionId && cachedActions.contains(*commitment.actionId);
        rows.push_back(
            columnMap(cache::commitmentColumns(commitment, userId, owned ? commitment.actionId : std::nullopt)));
    }
    session.upsertMany(table, rows);
}

// Runs `write` on the worker; a CacheException passes, anything else is one under `prefix`.
template <typename Write>
QCoro::Task<> writeCommitments(std::shared_ptr<AppDatabase> database, QString prefix, Write write) {
    try {
        auto writing = database->transaction(std::move(write));
        // Awaited inside the try, so that a failure of the transaction itself also gets the
        // prefix.
        co_await std::move(writing);
    } catch (const CacheException&) {
        throw;
    } catch (const std::exception& failure) {
        throw CacheException(prefix + errorText(failure));
    }
}

// Makes the user's rows equal to the snapshot, except for the ids in `keep`. With A, B and C
// cached, `keep` holding B and a snapshot of A, B and D, the rows of A and C are removed, B stays
// untouched, and A and D are inserted from the snapshot. The checks come before the first delete.
void replaceCommitments(DatabaseSession& session, const CommitmentsTable& table, const QString& userId,
                        const QList<CommitmentEntity>& snapshot, const QSet<QString>& keep) {
    QSet<QString> ids;
    QStringList idList;
    for (const CommitmentEntity& commitment : snapshot) {
        ids.insert(commitment.id);
        idList.append(commitment.id);
    }
    // A repeated id makes the set smaller than the list: a, b, a gives 2 against 3. An empty
    // snapshot passes and clears the user's rows outside `keep`.
    if (ids.size() != snapshot.size() || ids.contains(QString())) {
        throw CacheException(QStringLiteral("承诺完整快照包含空 ID 或重复 ID"));
    }
    assertCommitmentIdsAvailable(session, userId, idList);
    QSet<QString> cachedActions;
    for (const auto& row :
         session.customSelect(QStringLiteral("SELECT action_id FROM actions WHERE user_id = ?"), {userId}).rows) {
        cachedActions.insert(std::get<QString>(row.front()));
    }
    // With nothing to keep, one delete covers the user; otherwise the stored ids are read and
    // removed one by one.
    if (keep.isEmpty()) {
        session.remove(table, equals("user_id", userId));
    } else {
        for (const auto& row :
             session.customSelect(QStringLiteral("SELECT commitment_id FROM commitments WHERE user_id = ?"), {userId})
                 .rows) {
            const QString id = std::get<QString>(row.front());
            if (!keep.contains(id)) {
                session.remove(table, equals("user_id", userId) && equals("commitment_id", id));
            }
        }
    }
    for (const CommitmentEntity& commitment : snapshot) {
        // The local write is newer than the downloaded copy. This also stops a commitment removed
        // during the download from coming back.
        if (keep.contains(commitment.id)) {
            continue;
        }
        const bool owned = commitment.actionId && cachedActions.contains(*commitment.actionId);
        session.insert(table, cache::commitmentColumns(commitment, userId, owned ? commitment.actionId : std::nullopt),
                       InsertMode::insertOrReplace);
    }
}

QCoro::Task<QList<CommitmentEntity>> readCachedCommitmentRows(std::shared_ptr<AppDatabase> database, QString userId) {
    try {
        const CommitmentsTable table = database->commitmentsTable();
        // The earliest deadline comes first; the millisecond column only settles ties.
        auto reading =
            database->select(table, {equals("user_id", userId), QStringLiteral("deadline ASC, deadline_ms ASC")});
        const std::vector<verdane::CommitmentEntity> rows = co_await std::move(reading);
        QList<CommitmentEntity> commitments;
        commitments.reserve(qsizetype(rows.size()));
        for (const verdane::CommitmentEntity& row : rows) {
            commitments.append(cache::commitmentFromRow(row));
        }
        co_return commitments;
    } catch (const std::exception&) {
        // A failed read looks like an empty cache to the caller.
        co_return QList<CommitmentEntity>{};
    }
}

}  // namespace

CommitmentLocalDatasourceImpl::CommitmentLocalDatasourceImpl(std::shared_ptr<AppDatabase> database, QString userId)
    : database_(std::move(database)), userId_(std::move(userId)) {}

// The number is raised before it is stored, so a write after a mark is larger than that mark: with
// the mark at 4, the next write gets 5. The counter and the map have no lock, so their users must
// stay on one thread.
void CommitmentLocalDatasourceImpl::noteWrite(const QString& id) { lastWrite_.insert(id, ++writes_); }

// Without a mark the list is empty, and cacheCommitments then replaces everything the user has.
QStringList CommitmentLocalDatasourceImpl::writtenSince(std::optional<CacheWriteMark> mark) const {
    QStringList ids;
    for (auto it = lastWrite_.cbegin(); mark && it != lastWrite_.cend(); ++it) {
        if (it.value() > *mark) {
            ids.append(it.key());
        }
    }
    return ids;
}

QCoro::Task<> CommitmentLocalDatasourceImpl::addCommitmentToCache(CommitmentEntity commitment) {
    // Noted before the transaction runs, and it stays noted if that transaction fails.
    noteWrite(commitment.id);
    const CommitmentsTable table = database_->commitmentsTable();
    return writeCommitments(database_, QStringLiteral("添加承诺到当前用户缓存失败: "),
                            [table, userId = userId_, commitment](DatabaseSession& session) {
                                assertCommitmentIdsAvailable(session, userId, {commitment.id});
                                const std::optional<QString> owned =
                                    cachedOwnerActionId(session, userId, commitment.actionId);
                                session.upsert(table, cache::commitmentColumns(commitment, userId, owned));
                            });
}

// Only builds the step; the caller runs it with a session of its own. The ids are numbered now,
// not when the step runs. Because the step does not pass through writeCommitments, it turns
// failures into CacheException itself.
CacheWriteStep CommitmentLocalDatasourceImpl::addCommitmentsStep(QList<CommitmentEntity> commitments) {
    for (const CommitmentEntity& commitment : commitments) {
        noteWrite(commitment.id);
    }
    return [table = database_->commitmentsTable(), userId = userId_,
            commitments = std::move(commitments)](DatabaseSession& session) {
        try {
            upsertCommitmentRows(session, table, userId, commitments);
        } catch (const CacheException&) {
            throw;
        } catch (const std::exception& failure) {
            throw CacheException(QStringLiteral("添加承诺到当前用户缓存失败: ") + errorText(failure));
        }
    };
}

QCoro::Task<> CommitmentLocalDatasourceImpl::updateCommitmentInCache(QString commitmentId, CommitmentStatus status,
                                                                     QDateTime completedAt) {
    noteWrite(commitmentId);
    const CommitmentsTable table = database_->commitmentsTable();
    // Only the status and the completion time are set here, the time in both of its columns. An id
    // that is not cached for this user matches no row, which is no error.
    CommitmentsTableCompanion change;
    change.status = status;
    change.completedAt = OptTime(completedAt);
    change.completedAtMs = OptInt(completedAt.toMSecsSinceEpoch());
    return writeCommitments(database_, QStringLiteral("更新当前用户承诺缓存失败: "),
                            [table, userId = userId_, commitmentId, change](DatabaseSession& session) {
                                session.update(table, change,
                                               equals("commitment_id", commitmentId) && equals("user_id", userId));
                            });
}

QCoro::Task<> CommitmentLocalDatasourceImpl::removeCommitmentFromCache(QString commitmentId) {
    noteWrite(commitmentId);
    const CommitmentsTable table = database_->commitmentsTable();
    return writeCommitments(database_, QStringLiteral("删除当前用户承诺缓存失败: "),
                            [table, userId = userId_, commitmentId](DatabaseSession& session) {
                                session.remove(table,
                                               equals("commitment_id", commitmentId) && equals("user_id", userId));
                            });
}

QCoro::Task<> CommitmentLocalDatasourceImpl::cacheCommitments(QList<CommitmentEntity> snapshot,
                                                              std::optional<CacheWriteMark> downloadStarted) {
    // Worked out at the call, so a write noted after this point is not in `keep`.
    const QStringList written = writtenSince(downloadStarted);
    const QSet<QString> keep(written.begin(), written.end());
    // The replacement moves the mark without naming an id: another download under way sees that
    // the cache changed, but writtenSince reports no id for it.
    ++writes_;
    const CommitmentsTable table = database_->commitmentsTable();
    return writeCommitments(database_, QStringLiteral("缓存承诺完整快照失败: "),
                            [table, userId = userId_, snapshot = std::move(snapshot), keep](DatabaseSession& session) {
                                replaceCommitments(session, table, userId, snapshot, keep);
                            });
}

QCoro::Task<QList<CommitmentEntity>> CommitmentLocalDatasourceImpl::getCachedCommitments() {
    return readCachedCommitmentRows(database_, userId_);
}

}  // namespace verdane::domain
