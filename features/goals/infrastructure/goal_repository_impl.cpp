/*
 * Combines the remote data sources with the per-user caches. List reads download first, store the
 * result, and fall back to a non-empty cache when that fails; changes go to the server first and
 * touch the cache only after it succeeds. Exceptions from the layers below are turned into Failure
 * values by goalFailureOf and customSeedFailureOf before callers see them. Both repositories must
 * be owned by a shared_ptr, because their coroutines call shared_from_this to stay alive while
 * suspended.
 */
#include "features/goals/infrastructure/goal_repository_impl.h"

#include "core/error/app_exceptions.h"
#include "core/error/failure.h"
#include "core/platform/logging.h"
#include "features/goals/domain/entities/goal_service_exception.h"

#include <QSet>

namespace verdane {
namespace {

// Keeps the thrown object alive as the failure's cause.
std::shared_ptr<const std::exception> goalKeptCause(const std::exception_ptr& error) {
    // The returned pointer shares ownership of this holder but points at the exception, so the
    // exception keeps its real type and is not sliced into a std::exception copy.
    auto holder = std::make_shared<std::exception_ptr>(error);
    try {
        std::rethrow_exception(*holder);
    } catch (const std::exception& kept) {
        return std::shared_ptr<const std::exception>(holder, &kept);
    } catch (...) {
    }
    // Reached when the thrown value does not derive from std::exception; the failure then has no
    // cause.
    return nullptr;
}

// Program errors are the text-form errors that are not format errors.
bool goalIsProgramError(const std::exception_ptr& error) {
    // Rethrowing lets the handlers sort the error by type. The first match wins, so the exclusions
    // must stay above TextFormError, or those deriving from it would count as program errors.
    try {
        std::rethrow_exception(error);
    } catch (const FormatException&) {
        return false;
    } catch (const GoalServiceException&) {
        return false;
    } catch (const InconsistentGoalSnapshot&) {
        return false;
    } catch (const TextFormError&) {
        return true;
    } catch (...) {
        return false;
    }
}

[[noreturn]] void goalSnapshotRejected(const QString& reason) { throw InconsistentGoalSnapshot(reason); }

}  // namespace

// Must be given a non-null exception_ptr. Handlers are tried from top to bottom, so the specific
// types have to stay above AppException and std::exception to keep their own kind of failure.
Failure goalFailureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        // An error that is already a Failure passes unchanged, so mapping twice does no harm.
        return failure;
    } catch (const InconsistentGoalSnapshot&) {
        // The detailed reason is dropped here; callers get a fixed message and code they can
        // recognise.
        return ServerFailure{QStringLiteral("goalSnapshotChanged"), QStringLiteral("GOAL_SNAPSHOT_CHANGED")};
    } catch (const NetworkException& e) {
        return NetworkFailure{e.message()};
    } catch (const CacheException& e) {
        return CacheFailure{e.message()};
    } catch (const ServerException& e) {
        return ServerFailure{e.message(), e.errorCode()};
    } catch (const AppException& e) {
        return ServerFailure{e.message(), std::nullopt};
    } catch (const std::exception& e) {
        qCDebug(lcFeatures) << "Goal operation failed:" << errorText(e);
        return UnexpectedFailure{QStringLiteral("goalRefreshFailed"), goalKeptCause(error)};
    } catch (...) {
        return UnexpectedFailure{QStringLiteral("goalRefreshFailed"), {}};
    }
}

// Differs from goalFailureOf in that a Failure is not passed through: its text is wrapped in an
// UnexpectedFailure. That happens when getAllCustomSeeds fails inside createCustomSeed or
// deleteCustomSeed.
Failure customSeedFailureOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CacheException& e) {
        return CacheFailure{e.message()};
    } catch (const Failure& failure) {
        return UnexpectedFailure{QStringLiteral("自定义种子操作失败: ") + failure.toString(), {}};
    } catch (const std::exception& e) {
        qCDebug(lcFeatures) << "Custom seed operation failed:" << errorText(e);
        // Program errors are split off before the casts below, which would otherwise report them
        // as server failures and lose the cause.
        if (goalIsProgramError(error)) {
            return UnexpectedFailure{QStringLiteral("自定义种子操作失败: ") + errorText(e), goalKeptCause(error)};
        }
        // The message alone: it is what the user is shown.
        if (const auto* app = dynamic_cast<const AppException*>(&e)) {
            return ServerFailure{app->message(), std::nullopt};
        }
        if (const auto* plain = dynamic_cast<const TextFormError*>(&e)) {
            return ServerFailure{plain->message(), std::nullopt};
        }
        return ServerFailure{errorText(e), std::nullopt};
    } catch (...) {
        return UnexpectedFailure{QStringLiteral("自定义种子操作失败: unknown error"), {}};
    }
}

GoalRepositoryImpl::GoalRepositoryImpl(std::shared_ptr<GoalRemoteDatasource> remote,
                                       std::shared_ptr<GoalLocalDatasource> local)
    : remote_(std::move(remote)), local_(std::move(local)) {}

QCoro::Task<QList<Goal>> GoalRepositoryImpl::getCachedGoals() {
    // Holds the repository until the coroutine ends, even if the caller drops it during an await.
    // QCoro starts tasks at once, so this runs before the first suspension.
    const auto self = shared_from_this();
    try {
        auto reading = local_->getCachedGoals();
        co_return co_await std::move(reading);
    } catch (...) {
        // A failed read counts as an empty cache, so getAllGoals can report its download error
        // instead of this one.
        co_return QList<Goal>{};
    }
}

// Fetches all pages one after another, then accepts them only if they form one consistent list. It
// takes no reference to the repository itself: getAllGoals and refreshGoals hold one while they
// await it.
QCoro::Task<QList<Goal>> GoalRepositoryImpl::downloadAttempt() {
    auto first = remote_->getAllGoals(1, goalPageSize);
    const GoalsPageResponse page1 = co_await std::move(first);
    const qint64 totalPages = page1.totalPages;
    const qint64 totalItems = page1.totalItems;
    // Checked before the loop, so that an absurd count cannot set off a long run of requests.
    if (totalPages < 0 || totalPages > goalSnapshotPageLimit) {
        goalSnapshotRejected(QStringLiteral("非法总页数: ") + QString::number(totalPages));
    }
    if (totalItems < 0) {
        goalSnapshotRejected(QStringLiteral("非法总记录数: ") + QString::number(totalItems));
    }
    QList<GoalsPageResponse> pages{page1};
    // Page 1 is already there. With totalPages 3 this asks for pages 2 and 3; with 0 or 1 it asks
    // for none.
    for (qint64 number = 2; number <= totalPages; ++number) {
        auto reading = remote_->getAllGoals(int(number), goalPageSize);
        pages.append(co_await std::move(reading));
    }
    QList<Goal> goals;
    QSet<QString> seen;
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const GoalsPageResponse& page = pages[index];
        const qint64 position = index + 1;
        // An empty list may report its current page as 0 instead of 1; this is accepted for the
        // first page only, and only when totalItems is 0.
        const bool emptyFirstPage = position == 1 && totalItems == 0 && page.currentPage == 0;
        // Each page must carry its own number and the totals of page 1. If page 1 said 45 items
        // and page 3 says 46, the list changed in between and the attempt is rejected.
        if ((page.currentPage != position && !emptyFirstPage) || page.totalPages != totalPages ||
            page.totalItems != totalItems) {
            goalSnapshotRejected(QStringLiteral("第 ") + QString::number(position) +
                                 QStringLiteral(" 页元数据在同步期间发生变化"));
        }
        for (const Goal& goal : page.goals) {
            // A repeat is rejected rather than skipped: a goal pushed from one page to the next by
            // an insertion shows up twice.
            if (seen.contains(goal.id)) {
                goalSnapshotRejected(QStringLiteral("目标 ID 重复: ") + goal.id);
            }
            seen.insert(goal.id);
            goals.append(goal);
        }
    }
    // Catches missing goals that the page data does not reveal: with totalItems 45, pages of 20,
    // 20 and 4 goals give 44 and are rejected.
    if (goals.size() != totalItems) {
        goalSnapshotRejected(QStringLiteral("完整分页应有 ") + QString::number(totalItems) +
                             QStringLiteral(" 条，实际得到 ") + QString::number(goals.size()) + QStringLiteral(" 条"));
    }
    co_return goals;
}

QCoro::Task<QList<Goal>> GoalRepositoryImpl::downloadCompleteSnapshot() {
    QString lastReason;
    // Every attempt starts again at page 1, keeping nothing from the rejected one. Only
    // InconsistentGoalSnapshot leads to another attempt; other errors, such as a network failure,
    // leave at once.
    for (int attempt = 1; attempt <= goalSnapshotAttempts; ++attempt) {
        try {
            auto downloading = downloadAttempt();
            co_return co_await std::move(downloading);
        } catch (const InconsistentGoalSnapshot& rejected) {
            lastReason = rejected.message();
        }
    }
    qCDebug(lcFeatures) << "Goal snapshot rejected:" << lastReason;
    throw InconsistentGoalSnapshot(QStringLiteral("complete snapshot unavailable"));
}

QCoro::Task<QList<Goal>> GoalRepositoryImpl::downloadAndCache() {
    auto downloading = downloadCompleteSnapshot();
    QList<Goal> goals = co_await std::move(downloading);
    // Only a complete snapshot gets this far, so a rejected download never overwrites the cache.
    // If the write throws, the whole call fails.
    auto caching = local_->cacheGoals(goals);
    co_await std::move(caching);
    co_return goals;
}

QCoro::Task<QList<Goal>> GoalRepositoryImpl::getAllGoals() {
    const auto self = shared_from_this();
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block.
    std::exception_ptr failure;
    try {
        auto downloading = downloadAndCache();
        co_return co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    auto reading = getCachedGoals();
    QList<Goal> cached = co_await std::move(reading);
    // An empty list could mean no cache, an unreadable one or no goals, so it is not returned as a
    // result; the download's error is thrown instead.
    if (!cached.isEmpty()) {
        co_return cached;
    }
    throw goalFailureOf(failure);
}

// Unlike getAllGoals, never falls back to the cache, so the caller learns that the refresh failed.
QCoro::Task<QList<Goal>> GoalRepositoryImpl::refreshGoals() {
    const auto self = shared_from_this();
    try {
        auto downloading = downloadAndCache();
        co_return co_await std::move(downloading);
    } catch (...) {
        throw goalFailureOf(std::current_exception());
    }
}

QCoro::Task<Goal> GoalRepositoryImpl::createGoal(CreateGoalRequest request) {
    const auto self = shared_from_this();
    try {
        auto creating = remote_->createGoal(std::move(request));
        Goal goal = co_await std::move(creating);
        // Runs only once the server has answered, so a refused request leaves the cache as it was.
        auto caching = local_->cacheGoal(goal);
        co_await std::move(caching);
        co_return goal;
    } catch (...) {
        throw goalFailureOf(std::current_exception());
    }
}

QCoro::Task<Goal> GoalRepositoryImpl::updateGoal(UpdateGoalRequest request) {
    const auto self = shared_from_this();
    try {
        auto updating = remote_->updateGoal(std::move(request));
        Goal goal = co_await std::move(updating);
        // The local data source replaces the cached goal with the same id, or appends this one if
        // there is none.
        auto caching = local_->cacheGoal(goal);
        co_await std::move(caching);
        co_return goal;
    } catch (...) {
        throw goalFailureOf(std::current_exception());
    }
}

// Sets only the id and the status. updateGoal keeps the repository alive, updates the cache and
// maps errors, so none of that is repeated here.
QCoro::Task<Goal> GoalRepositoryImpl::completeGoal(QString goalId) {
    UpdateGoalRequest request;
    request.id = std::move(goalId);
    request.status = GoalStatus::completed;
    auto updating = updateGoal(std::move(request));
    co_return co_await std::move(updating);
}

QCoro::Task<> GoalRepositoryImpl::deleteGoal(QString goalId) {
    const auto self = shared_from_this();
    try {
        auto deleting = remote_->deleteGoal(std::move(goalId));
        co_await std::move(deleting);
        // Drops the whole cached list, not just this goal, so cached reads stay empty until goals
        // are stored again.
        auto clearing = local_->clearCache();
        co_await std::move(clearing);
    } catch (...) {
        throw goalFailureOf(std::current_exception());
    }
}

QCoro::Task<> GoalRepositoryImpl::restoreGoal(QString goalId) {
    const auto self = shared_from_this();
    try {
        auto restoring = remote_->restoreGoal(std::move(goalId));
        co_await std::move(restoring);
        auto clearing = local_->clearCache();
        co_await std::move(clearing);
    } catch (...) {
        throw goalFailureOf(std::current_exception());
    }
}

QCoro::Task<> GoalRepositoryImpl::permanentlyDeleteGoal(QString goalId) {
    const auto self = shared_from_this();
    try {
        // goalId is copied, not moved, because the cache removal below still needs it.
        auto deleting = remote_->permanentlyDeleteGoal(goalId);
        co_await std::move(deleting);
        auto removing = local_->deleteCachedGoal(goalId);
        co_await std::move(removing);
    } catch (...) {
        throw goalFailureOf(std::current_exception());
    }
}

CustomSeedRepositoryImpl::CustomSeedRepositoryImpl(std::shared_ptr<CustomSeedRemoteDatasource> remote,
                                                   std::shared_ptr<CustomSeedLocalDatasource> local)
    : remote_(std::move(remote)), local_(std::move(local)) {}

QCoro::Task<QList<CustomSeed>> CustomSeedRepositoryImpl::getAllCustomSeeds() {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        auto fetching = remote_->getAllCustomSeeds();
        QList<CustomSeed> seeds = co_await std::move(fetching);
        auto caching = local_->cacheCustomSeeds(seeds);
        co_await std::move(caching);
        co_return seeds;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs outside the try block, so an exception from the cache read itself would reach the
    // caller unmapped; CustomSeedLocalDatasourceImpl returns an empty list for unreadable data.
    auto reading = local_->getCachedCustomSeeds();
    QList<CustomSeed> cached = co_await std::move(reading);
    if (!cached.isEmpty()) {
        co_return cached;
    }
    throw customSeedFailureOf(failure);
}

QCoro::Task<CustomSeed> CustomSeedRepositoryImpl::createCustomSeed(QString positiveName,
                                                                   std::optional<QString> negativeName) {
    const auto self = shared_from_this();
    try {
        auto creating = remote_->createCustomSeed(std::move(positiveName), std::move(negativeName));
        CustomSeed seed = co_await std::move(creating);
        // Reloads the list so the cache picks up the new seed. If the reload fails but cached
        // seeds exist, the call still succeeds; with an empty cache it throws although the seed
        // was created.
        auto refreshing = getAllCustomSeeds();
        co_await std::move(refreshing);
        co_return seed;
    } catch (...) {
        throw customSeedFailureOf(std::current_exception());
    }
}

QCoro::Task<> CustomSeedRepositoryImpl::deleteCustomSeed(QString seedId) {
    const auto self = shared_from_this();
    try {
        auto deleting = remote_->deleteCustomSeed(std::move(seedId));
        co_await std::move(deleting);
        // The list is fetched again rather than edited, as the seed cache can only be replaced
        // whole.
        auto refreshing = getAllCustomSeeds();
        co_await std::move(refreshing);
    } catch (...) {
        throw customSeedFailureOf(std::current_exception());
    }
}

}  // namespace verdane
