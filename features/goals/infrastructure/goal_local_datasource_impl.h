#pragma once
// The per-user goal and custom-seed caches: one JSON text per user under a key
// of the key-value store. Large texts are decoded and their records read on
// short-lived workers (in parts, several at once), and large lists encoded on
// one, so the UI thread never stalls on them. Writes to one
// cache key run one at a time, also across data sources of the same store, so
// overlapping read-modify-writes lose nothing.
#include "features/goals/infrastructure/goal_datasources.h"

#include <functional>
#include <memory>

namespace verdane {

class StorageService;

// From this many UTF-16 units a stored text is decoded on workers.
inline constexpr qsizetype goalCacheDecodeThreshold = 65536;
// From this many records a list is encoded on a worker.
inline constexpr qsizetype goalCacheEncodeThreshold = 200;

enum class GoalCacheCodecStep { decode, encode };
// Told where each decode or encode ran; for diagnostics and tests.
using GoalCacheCodecObserver = std::function<void(GoalCacheCodecStep step, bool onWorker)>;

class GoalLocalDatasourceImpl : public GoalLocalDatasource {
public:
    GoalLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                            GoalCacheCodecObserver observer = {});

    QCoro::Task<QList<Goal>> getCachedGoals() override;
    QCoro::Task<> cacheGoals(QList<Goal> goals) override;
    QCoro::Task<> cacheGoal(Goal goal) override;
    QCoro::Task<> deleteCachedGoal(QString goalId) override;
    QCoro::Task<> clearCache() override;

    // "user_" + id + "_goals_cache" and "user_" + id + "_goals_last_sync".
    QString goalsKey() const;
    QString lastSyncKey() const;

private:
    QCoro::Task<> writeGoals(QList<Goal> goals);

    std::shared_ptr<StorageService> storage_;
    QString userId_;
    GoalCacheCodecObserver observer_;
};

class CustomSeedLocalDatasourceImpl : public CustomSeedLocalDatasource {
public:
    CustomSeedLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                  GoalCacheCodecObserver observer = {});

    QCoro::Task<QList<CustomSeed>> getCachedCustomSeeds() override;
    QCoro::Task<> cacheCustomSeeds(QList<CustomSeed> seeds) override;

    // "user_" + id + "_custom_seeds_cache".
    QString seedsKey() const;

private:
    std::shared_ptr<StorageService> storage_;
    QString userId_;
    GoalCacheCodecObserver observer_;
};

}  // namespace verdane
