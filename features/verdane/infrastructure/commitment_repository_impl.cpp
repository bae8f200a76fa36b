/*
 * Joins the service and the local cache for commitments. The public methods pass shared pointers
 * and values to free coroutines, so a running call does not need the repository to stay alive. A
 * write goes to the service first, and the cache is touched only after the service accepted it. A
 * list read prefers a non-empty cache; otherwise it downloads the list, stores it and returns it.
 */
#include "features/verdane/infrastructure/commitment_repository_impl.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"

namespace verdane::domain {
namespace {

// Must be called from a catch block, because it reads the exception being handled. Whatever the
// type was, the caller gets a ServerException with the prefix and the old text.
[[noreturn]] void rethrowCommitmentFailure(const QString& prefix) {
    throw ServerException(prefix + errorText(std::current_exception()));
}

QCoro::Task<> completeRemotely(std::shared_ptr<CommitmentLocalDatasource> local,
                               std::shared_ptr<CommitmentRemoteDatasource> remote, QString commitmentId,
                               QDateTime now) {
    try {
        auto completing = remote->completeCommitment(commitmentId);
        co_await std::move(completing);
    } catch (...) {
        rethrowCommitmentFailure(QStringLiteral("完成承诺失败: "));
    }
    // A separate try, since the commitment is already completed on the service and a cache failure
    // must not report that as failed.
    try {
        auto marking = local->updateCommitmentInCache(commitmentId, CommitmentStatus::fulfilled, now);
        co_await std::move(marking);
    } catch (const std::exception&) {
    }
}

QCoro::Task<> deleteCommitmentRemotely(std::shared_ptr<CommitmentLocalDatasource> local,
                                       std::shared_ptr<CommitmentRemoteDatasource> remote, QString commitmentId) {
    try {
        auto deleting = remote->deleteCommitment(commitmentId);
        co_await std::move(deleting);
    } catch (...) {
        rethrowCommitmentFailure(QStringLiteral("删除承诺失败: "));
    }
    // Reached only after the service deleted it, so a refusal leaves the cached row in place.
    try {
        auto removing = local->removeCommitmentFromCache(commitmentId);
        co_await std::move(removing);
    } catch (const std::exception&) {
    }
}

QCoro::Task<CreateCommitmentResponse> createCommitmentRemotely(std::shared_ptr<CommitmentLocalDatasource> local,
                                                               std::shared_ptr<CommitmentRemoteDatasource> remote,
                                                               CreateCommitmentRequest request, QDateTime now) {
    CreateCommitmentResponse response;
    try {
        auto creating = remote->createCommitment(request);
        response = co_await std::move(creating);
    } catch (...) {
        rethrowCommitmentFailure(QStringLiteral("创建承诺失败: "));
    }
    // The service has it; a cache that cannot take it now is repaired by the next refresh.
    try {
        // The id, deadline and time frame come from the answer, the action and content from the
        // request, and the timestamp from the local clock. Fields not set here keep their
        // defaults.
        CommitmentEntity created;
        created.id = response.commitmentId;
        created.actionId = request.actionId;
        created.content = request.content;
        created.timestamp = now;
        created.deadline = response.deadline;
        created.timeFrame = response.timeFrame;
        auto caching = local->addCommitmentToCache(created);
        co_await std::move(caching);
    } catch (const std::exception&) {
    }
    co_return response;
}

QCoro::Task<QList<CommitmentEntity>> readCommitmentList(std::shared_ptr<CommitmentLocalDatasource> local,
                                                        std::shared_ptr<CommitmentRemoteDatasource> remote,
                                                        bool forceRefresh) {
    try {
        if (!forceRefresh) {
            auto reading = local->getCachedCommitments();
            QList<CommitmentEntity> cached = co_await std::move(reading);
            // An empty cache is not taken as an answer: the call goes on to the download as if a
            // refresh had been asked for.
            if (!cached.isEmpty()) {
                co_return cached;
            }
        }
        // Taken before the request starts, so that a write made while it runs counts as newer than
        // the snapshot.
        const CacheWriteMark started = local->writeMark();
        auto downloading = remote->getCommitments();
        QList<CommitmentEntity> snapshot = co_await std::move(downloading);
        // Compared before cacheCommitments, which moves the mark itself. With a start at 7, a
        // commitment created during the download makes it 8.
        const bool writtenMeanwhile = local->writeMark() != started;
        auto replacing = local->cacheCommitments(snapshot, started);
        // Unlike after a write, a cache failure here does fail the call.
        co_await std::move(replacing);
        if (writtenMeanwhile) {
            // Commitments written during the download stayed as they were; hand out the cache's list.
            auto reading = local->getCachedCommitments();
            snapshot = co_await std::move(reading);
        }
        co_return snapshot;
    } catch (...) {
        rethrowCommitmentFailure(QStringLiteral("获取承诺列表失败: "));
    }
}

QCoro::Task<QList<CommitmentEntity>> cachedCommitmentList(std::shared_ptr<CommitmentLocalDatasource> local) {
    try {
        auto reading = local->getCachedCommitments();
        co_return co_await std::move(reading);
    } catch (const std::exception&) {
        co_return QList<CommitmentEntity>{};
    }
}

}  // namespace

CommitmentRepositoryImpl::CommitmentRepositoryImpl(std::shared_ptr<CommitmentLocalDatasource> local,
                                                   std::shared_ptr<CommitmentRemoteDatasource> remote, Clock clock)
    : local_(std::move(local)), remote_(std::move(remote)), clock_(std::move(clock)) {}

QCoro::Task<> CommitmentRepositoryImpl::completeCommitment(QString commitmentId) {
    // The clock is read at the call, so the cached completion time is when the user's request
    // began, not when the service answered.
    return completeRemotely(local_, remote_, std::move(commitmentId), clock_());
}

QCoro::Task<> CommitmentRepositoryImpl::deleteCommitment(QString commitmentId) {
    return deleteCommitmentRemotely(local_, remote_, std::move(commitmentId));
}

QCoro::Task<CreateCommitmentResponse> CommitmentRepositoryImpl::createCommitment(CreateCommitmentRequest request) {
    return createCommitmentRemotely(local_, remote_, std::move(request), clock_());
}

QCoro::Task<QList<CommitmentEntity>> CommitmentRepositoryImpl::getCommitments(bool forceRefresh) {
    return readCommitmentList(local_, remote_, forceRefresh);
}

QCoro::Task<QList<CommitmentEntity>> CommitmentRepositoryImpl::getCachedCommitments() {
    return cachedCommitmentList(local_);
}

}  // namespace verdane::domain
