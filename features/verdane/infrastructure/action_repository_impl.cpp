#include "features/verdane/infrastructure/action_repository_impl.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "core/utils/page_read_ahead.h"

#include <QSet>

namespace verdane::domain {

struct ActionRepositoryImpl::Parts {
    std::shared_ptr<ActionLocalDatasource> local;
    std::shared_ptr<ActionRemoteDatasource> remote;
    ActionRepositorySettings settings;
    qint64 refreshGeneration = 0;
};

namespace {

using ActionParts = ActionRepositoryImpl::Parts;

constexpr int kActionCachePageSize = 50;
// Pages checked between two looks at the gate and the refresh generation.
constexpr int kActionBatchPages = 3;
// Reads under way at once, and how far past the page being checked they may go.
constexpr int kActionReadAhead = 6;
constexpr int kActionReadWindow = 2 * kActionReadAhead;
constexpr qint64 kMaxActionSnapshotPages = 10000;
constexpr qint64 kMaxReservedActions = 100000;
const QString kActionSyncSuperseded = QStringLiteral("历史同步已由较新的刷新取代，本机记录已保留");

// A snapshot whose pages disagree; the synchronisation tries once more.
class InconsistentSnapshotException : public std::exception {
public:
    explicit InconsistentSnapshotException(QString reason) : reason_(std::move(reason)), what_(reason_.toStdString()) {}
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString reason_;
    std::string what_;
};

qint64 actionPagesFor(qint64 count) { return (count + kActionCachePageSize - 1) / kActionCachePageSize; }

[[noreturn]] void rethrowActionFailure(const QString& prefix) {
    throw ServerException(prefix + errorText(std::current_exception()));
}

QCoro::Task<> waitForActionGate(std::shared_ptr<ActionParts> parts) {
    if (parts->settings.waitForIdle) {
        auto waiting = parts->settings.waitForIdle();
        co_await std::move(waiting);
    }
}

// Before every batch: the gate, then whether a newer refresh took over.
QCoro::Task<> beforeActionSnapshotBatch(std::shared_ptr<ActionParts> parts, qint64 remembered) {
    auto waiting = waitForActionGate(parts);
    co_await std::move(waiting);
    if (parts->refreshGeneration != remembered) {
        throw NetworkException(kActionSyncSuperseded);
    }
}

// The next `count` pages of the walk awaited in page order; the first failure once all have ended.
QCoro::Task<std::vector<ActionsPageResponse>> awaitActionPageBatch(
    std::shared_ptr<PageReadAhead<ActionsPageResponse>> ahead, int count) {
    std::vector<QCoro::Task<ActionsPageResponse>> running;
    running.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        running.push_back(ahead->next());
    }
    std::vector<ActionsPageResponse> pages;
    pages.reserve(std::size_t(count));
    std::exception_ptr failure;
    for (auto& task : running) {
        auto settling = settled(std::move(task));
        Settled<ActionsPageResponse> page = co_await std::move(settling);
        if (page.value) {
            pages.push_back(std::move(*page.value));
        } else if (!failure) {
            failure = page.error;
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return pages;
}

QString actionPageMetadataChanged(qint64 index, const ActionsPageResponse& page) {
    return QStringLiteral("第 %1 页元数据发生变化 (current=%2, pages=%3, items=%4)")
        .arg(index)
        .arg(page.currentPage)
        .arg(page.totalPages)
        .arg(page.totalItems);
}

// The pages of one snapshot checked in page order as they arrive. The first
// disagreement is kept and reported once every page has been read, so a page
// that fails to download later still wins over it.
class ActionSnapshotCollector {
public:
    ActionSnapshotCollector(qint64 pageCount, qint64 itemCount) : pageCount_(pageCount), itemCount_(itemCount) {
        // As many as the first page promises, within reason: a wrong count only costs a regrowth.
        const qsizetype expected = qsizetype(std::min<qint64>(itemCount, kMaxReservedActions));
        collected_.reserve(expected);
        seen_.reserve(expected);
    }

    void add(qint64 index, ActionsPageResponse& page) {
        if (inconsistency_) {
            return;
        }
        const bool emptyFirst = index == 1 && itemCount_ == 0 && page.currentPage == 0;
        if ((page.currentPage != index && !emptyFirst) || page.totalPages != pageCount_ ||
            page.totalItems != itemCount_) {
            inconsistency_ = actionPageMetadataChanged(index, page);
            return;
        }
        for (ActionEntity& action : page.actions) {
            if (action.id.isEmpty()) {
                inconsistency_ = QStringLiteral("服务端返回空行为 ID");
                return;
            }
            if (seen_.contains(action.id)) {
                inconsistency_ = QStringLiteral("行为 ID 重复: ") + action.id;
                return;
            }
            seen_.insert(action.id);
            collected_.append(std::move(action));
        }
    }

    // The actions added since the last call, for comparing with the cache while the rest downloads.
    QList<ActionEntity> sinceLastLook() {
        QList<ActionEntity> added = collected_.mid(looked_);
        looked_ = collected_.size();
        return added;
    }

    QList<ActionEntity> take() {
        if (inconsistency_) {
            throw InconsistentSnapshotException(*inconsistency_);
        }
        if (collected_.size() != itemCount_) {
            throw InconsistentSnapshotException(
                QStringLiteral("完整分页应有 %1 条，实际得到 %2 条").arg(itemCount_).arg(collected_.size()));
        }
        return std::move(collected_);
    }

private:
    qint64 pageCount_;
    qint64 itemCount_;
    QList<ActionEntity> collected_;
    QSet<QString> seen_;
    std::optional<QString> inconsistency_;
    qsizetype looked_ = 0;
};

// The cache as it is, read while the pages download; none when it cannot be read.
struct ActionsBaselineSlot {
    bool read = false;
    std::shared_ptr<const CachedActionsBaseline> baseline;
};

QCoro::Task<> readActionsBaselineInto(std::shared_ptr<ActionLocalDatasource> local,
                                      std::shared_ptr<ActionsBaselineSlot> slot) {
    try {
        auto reading = local->readCachedActionsBaseline();
        slot->baseline = co_await std::move(reading);
    } catch (const std::exception&) {
    }
    slot->read = true;
}

// A complete snapshot, with the read of the cache it will replace and the
// comparisons of the snapshot's rows with it that began during the download.
struct DownloadedActions {
    QList<ActionEntity> actions;
    QCoro::Task<> baselineReading;
    std::shared_ptr<ActionsBaselineSlot> baseline;
    std::vector<QCoro::Task<>> comparisons;
};

// Once the cache has been read, the rows collected since the last look are
// compared with it on the database worker while the next pages download.
void compareCollectedActions(const ActionParts& parts, ActionSnapshotCollector& collector,
                             DownloadedActions& downloaded) {
    if (downloaded.baseline->read && downloaded.baseline->baseline) {
        downloaded.comparisons.push_back(
            parts.local->compareWithBaseline(downloaded.baseline->baseline, collector.sinceLastLook()));
    }
}

// Every page of the list, refused unless all pages agree with each other.
// After the first page, a steady number of reads stays under way ahead of the
// page being checked; the pages are checked in batches, each of which waits
// for the gate and counts against the budget.
QCoro::Task<DownloadedActions> downloadConsistentSnapshot(std::shared_ptr<ActionParts> parts, int pageSize,
                                                          std::shared_ptr<SnapshotReadBudget> budget) {
    std::shared_ptr<ActionRemoteDatasource> remote = parts->remote;
    DownloadedActions downloaded;
    downloaded.baseline = std::make_shared<ActionsBaselineSlot>();
    auto first = budget->read([remote, pageSize] { return remote->getActions(1, pageSize); });
    ActionsPageResponse firstPage = co_await std::move(first);
    // The other pages take a while: the database worker reads the cache meanwhile.
    // Not before the first page has come: a service out of reach costs no read
    // of the whole cache, and the first page shown from it waits behind none.
    downloaded.baselineReading = readActionsBaselineInto(parts->local, downloaded.baseline);
    const qint64 pageCount = firstPage.totalPages;
    const qint64 itemCount = firstPage.totalItems;
    if (pageCount < 0 || pageCount > kMaxActionSnapshotPages) {
        throw InconsistentSnapshotException(QStringLiteral("非法总页数: %1").arg(pageCount));
    }
    if (itemCount < 0) {
        throw InconsistentSnapshotException(QStringLiteral("非法总记录数: %1").arg(itemCount));
    }
    ActionSnapshotCollector collector(pageCount, itemCount);
    collector.add(1, firstPage);
    // Page n of the walk is page n + 1 of the list.
    auto ahead = std::make_shared<PageReadAhead<ActionsPageResponse>>(
        [remote, pageSize](qint64 page) { return remote->getActions(int(page) + 1, pageSize); }, kActionReadAhead,
        kActionReadWindow);
    std::exception_ptr failure;
    try {
        for (int batchStart = 2; batchStart <= pageCount; batchStart += kActionBatchPages) {
            budget->checkActive();
            const int count = int(std::min<qint64>(pageCount, batchStart + kActionBatchPages - 1)) - batchStart + 1;
            auto batch = budget->read([ahead, pageCount, count] {
                // Once the first batch is under way, every page of the list may be read.
                ahead->allowThrough(pageCount - 1);
                return awaitActionPageBatch(ahead, count);
            });
            std::vector<ActionsPageResponse> fetched = co_await std::move(batch);
            for (int i = 0; i < int(fetched.size()); ++i) {
                collector.add(batchStart + i, fetched[std::size_t(i)]);
            }
            compareCollectedActions(*parts, collector, downloaded);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A spent budget answers at once; any other failure first lets the reads under way end.
        ahead->stop();
        bool budgetSpent = false;
        try {
            budget->checkActive();
        } catch (const NetworkException&) {
            budgetSpent = true;
        }
        if (!budgetSpent) {
            auto draining = ahead->drain();
            co_await std::move(draining);
        }
        std::rethrow_exception(failure);
    }
    downloaded.actions = collector.take();
    co_return downloaded;
}

struct ActionSnapshotAttempt {
    std::optional<QList<ActionEntity>> actions;
    std::optional<QString> inconsistency;
};

QCoro::Task<ActionSnapshotAttempt> tryActionSnapshot(std::shared_ptr<ActionParts> parts, int pageSize) {
    const qint64 remembered = parts->refreshGeneration;
    const CacheWriteMark started = parts->local->writeMark();
    auto budget = std::make_shared<SnapshotReadBudget>(SnapshotReadBudgetOptions{
        .beforeBatch = [parts, remembered] { return beforeActionSnapshotBatch(parts, remembered); },
        .limit = parts->settings.snapshotBudget});
    DownloadedActions downloaded;
    try {
        auto downloading = downloadConsistentSnapshot(parts, pageSize, budget);
        downloaded = co_await std::move(downloading);
    } catch (const InconsistentSnapshotException& inconsistent) {
        co_return ActionSnapshotAttempt{std::nullopt, inconsistent.reason()};
    }
    QList<ActionEntity> snapshot = std::move(downloaded.actions);
    auto waiting = waitForActionGate(parts);
    co_await std::move(waiting);
    budget->checkActive();
    if (parts->refreshGeneration != remembered) {
        throw NetworkException(kActionSyncSuperseded);
    }
    auto baselineReading = std::move(downloaded.baselineReading);
    co_await std::move(baselineReading);
    const std::shared_ptr<const CachedActionsBaseline> baseline = downloaded.baseline->baseline;
    // Ended before the replace, which they precede on the database worker.
    for (QCoro::Task<>& comparing : downloaded.comparisons) {
        co_await std::move(comparing);
    }
    const bool writtenMeanwhile = parts->local->writeMark() != started;
    auto replacing = parts->local->cacheActions(snapshot, started, baseline);
    co_await std::move(replacing);
    if (writtenMeanwhile) {
        // Rows written during the download stayed as they were; hand out what the cache now holds.
        auto reading = parts->local->getCachedActions();
        snapshot = co_await std::move(reading);
    }
    co_return ActionSnapshotAttempt{std::move(snapshot), std::nullopt};
}

QCoro::Task<QList<ActionEntity>> syncActionSnapshot(std::shared_ptr<ActionParts> parts, int pageSize) {
    if (pageSize < 1) {
        throw ArgumentError(QStringLiteral("pageSize: 必须大于 0"));
    }
    QString reason;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ActionSnapshotAttempt outcome;
        try {
            auto trying = tryActionSnapshot(parts, pageSize);
            outcome = co_await std::move(trying);
        } catch (const AppException&) {
            throw;
        } catch (...) {
            rethrowActionFailure(QStringLiteral("同步行为完整快照失败: "));
        }
        if (outcome.actions) {
            co_return std::move(*outcome.actions);
        }
        reason = *outcome.inconsistency;
    }
    throw ServerException(QStringLiteral("同步期间服务端数据持续变化，已保留原本地缓存: ") + reason);
}

QCoro::Task<ActionsPageResponse> cachedActionsPage(std::shared_ptr<ActionParts> parts, int page) {
    if (page < 1) {
        throw ArgumentError(QStringLiteral("page: 必须大于 0"));
    }
    // Both asked at once: the database worker runs the count straight after
    // the page instead of waiting for this thread to ask for it.
    auto reading = settled(parts->local->getCachedActionsPaged(page));
    auto counting = settled(parts->local->getCachedActionsCount());
    Settled<QList<ActionEntity>> actions = co_await std::move(reading);
    Settled<qint64> count = co_await std::move(counting);
    for (const std::exception_ptr& error : {actions.error, count.error}) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    co_return ActionsPageResponse{std::move(*actions.value), page, std::max<qint64>(actionPagesFor(*count.value), 1),
                                  *count.value};
}

QCoro::Task<ActionsPageResponse> actionsPage(std::shared_ptr<ActionParts> parts, bool forceRefresh, int page) {
    if (!forceRefresh) {
        try {
            auto reading = parts->local->getCachedActionsPaged(page);
            QList<ActionEntity> cached = co_await std::move(reading);
            if (!cached.isEmpty()) {
                auto counting = parts->local->getCachedActionsCount();
                const qint64 count = co_await std::move(counting);
                co_return ActionsPageResponse{std::move(cached), page, actionPagesFor(count), count};
            }
        } catch (const std::exception&) {
        }
    }
    ++parts->refreshGeneration;
    ActionsPageResponse fetched;
    try {
        auto fetching = parts->remote->getActions(page, kActionCachePageSize);
        fetched = co_await std::move(fetching);
    } catch (...) {
        rethrowActionFailure(QStringLiteral("获取行为列表失败: "));
    }
    try {
        auto merging = parts->local->mergeActions(fetched.actions);
        co_await std::move(merging);
    } catch (const std::exception&) {
    }
    co_return fetched;
}

QCoro::Task<ActionEntity> actionDetail(std::shared_ptr<ActionParts> parts, QString actionId) {
    ActionEntity action;
    try {
        auto cachedRead = parts->local->getCachedActionDetail(actionId);
        std::optional<ActionEntity> cached = co_await std::move(cachedRead);
        if (cached) {
            co_return std::move(*cached);
        }
        auto fetching = parts->remote->getActionDetail(actionId);
        action = co_await std::move(fetching);
    } catch (...) {
        rethrowActionFailure(QStringLiteral("获取行为详情失败: "));
    }
    try {
        auto caching = parts->local->cacheActionDetail(action);
        co_await std::move(caching);
    } catch (const std::exception&) {
    }
    co_return action;
}

// The service's current form of the action into the cache; any failure is left for the next sync.
QCoro::Task<> refreshCachedAction(std::shared_ptr<ActionParts> parts, QString actionId) {
    try {
        auto fetching = parts->remote->getActionDetail(actionId);
        const ActionEntity action = co_await std::move(fetching);
        auto caching = parts->local->cacheActionDetail(action);
        co_await std::move(caching);
    } catch (const std::exception&) {
    }
}

QCoro::Task<CreateActionResponse> createActionRemotely(std::shared_ptr<ActionParts> parts,
                                                       CreateActionRequest request) {
    CreateActionResponse response;
    try {
        auto creating = parts->remote->createAction(std::move(request));
        response = co_await std::move(creating);
    } catch (...) {
        rethrowActionFailure(QStringLiteral("创建行为失败: "));
    }
    auto refreshing = refreshCachedAction(parts, response.actionId);
    co_await std::move(refreshing);
    co_return response;
}

QCoro::Task<> updateActionRemotely(std::shared_ptr<ActionParts> parts, UpdateActionRequest request) {
    const QString actionId = request.actionId;
    try {
        auto updating = parts->remote->updateAction(std::move(request));
        co_await std::move(updating);
    } catch (...) {
        rethrowActionFailure(QStringLiteral("更新行为失败: "));
    }
    auto refreshing = refreshCachedAction(parts, actionId);
    co_await std::move(refreshing);
}

QCoro::Task<> deleteActionRemotely(std::shared_ptr<ActionParts> parts, QString actionId) {
    try {
        auto deleting = parts->remote->deleteAction(actionId);
        co_await std::move(deleting);
    } catch (const AppException&) {
        throw;
    } catch (...) {
        rethrowActionFailure(QStringLiteral("删除行为失败: "));
    }
    try {
        auto removing = parts->local->removeActionFromCache(actionId);
        co_await std::move(removing);
    } catch (const std::exception&) {
    }
}

QCoro::Task<QList<ActionEntity>> searchCachedActionList(std::shared_ptr<ActionParts> parts,
                                                        ActionSearchFilters filters) {
    try {
        auto searching = parts->local->searchCachedActions(std::move(filters));
        co_return co_await std::move(searching);
    } catch (...) {
        throw CacheException(QStringLiteral("搜索行为失败: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<QList<ActionEntity>> allCachedActions(std::shared_ptr<ActionParts> parts) {
    try {
        auto reading = parts->local->getCachedActions();
        co_return co_await std::move(reading);
    } catch (const std::exception&) {
        co_return QList<ActionEntity>{};
    }
}

}  // namespace

ActionRepositoryImpl::ActionRepositoryImpl(std::shared_ptr<ActionLocalDatasource> local,
                                           std::shared_ptr<ActionRemoteDatasource> remote,
                                           ActionRepositorySettings settings)
    : parts_(std::make_shared<Parts>(Parts{std::move(local), std::move(remote), std::move(settings)})) {}

qint64 ActionRepositoryImpl::refreshGeneration() const { return parts_->refreshGeneration; }

QCoro::Task<ActionsPageResponse> ActionRepositoryImpl::getCachedActionsPage(int page, int) {
    return cachedActionsPage(parts_, page);
}

QCoro::Task<QList<ActionEntity>> ActionRepositoryImpl::synchronizeActions(int pageSize) {
    return syncActionSnapshot(parts_, pageSize);
}

QCoro::Task<ActionEntity> ActionRepositoryImpl::getActionDetail(QString actionId) {
    return actionDetail(parts_, std::move(actionId));
}

QCoro::Task<QList<ActionEntity>> ActionRepositoryImpl::searchActions(ActionSearchFilters filters) {
    return searchCachedActionList(parts_, std::move(filters));
}

QCoro::Task<CreateActionResponse> ActionRepositoryImpl::createAction(CreateActionRequest request) {
    return createActionRemotely(parts_, std::move(request));
}

QCoro::Task<> ActionRepositoryImpl::updateAction(UpdateActionRequest request) {
    return updateActionRemotely(parts_, std::move(request));
}

QCoro::Task<> ActionRepositoryImpl::deleteAction(QString actionId) {
    return deleteActionRemotely(parts_, std::move(actionId));
}

QCoro::Task<QList<ActionEntity>> ActionRepositoryImpl::getCachedActions() { return allCachedActions(parts_); }

QCoro::Task<ActionsPageResponse> ActionRepositoryImpl::getActions(bool forceRefresh, int page, int) {
    return actionsPage(parts_, forceRefresh, page);
}

}  // namespace verdane::domain
