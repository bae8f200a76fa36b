#pragma once
// The per-user goal and custom-seed caches: one JSON array text per user under
// a key of the key-value store. Large texts are decoded on workers (element
// by element, in parts read at once), and large lists encoded on one, so the
// UI thread never stalls on them. Writes to one cache key run one
// at a time through the store's GoalCacheWrites, which every data source of
// that store shares, so overlapping read-modify-writes lose nothing.
#include "features/goals/infrastructure/goal_datasources.h"

#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class GoalCacheWrites;
class StorageService;

// From this many UTF-16 units a stored text is decoded on workers.
inline constexpr qsizetype goalCacheDecodeThreshold = 65536;
// From this many records a list is encoded on a worker.
inline constexpr qsizetype goalCacheEncodeThreshold = 200;

enum class GoalCacheCodecStep { decode, encode };
// Told where each decode or encode ran; for diagnostics and tests.
using GoalCacheCodecObserver = std::function<void(GoalCacheCodecStep step, bool onWorker)>;

// What a write of the goal cache touches: the store, the cache key, the key of
// its last-sync time, and the observer.
struct GoalCacheSlot {
    std::shared_ptr<StorageService> storage;
    QString key;
    QString stampKey;
    GoalCacheCodecObserver observer;
};

// What each cache holds: the store, the user, the observer and the write
// order (its own when none is shared).
struct GoalCacheAccess {
    GoalCacheAccess(std::shared_ptr<StorageService> storage, QString userId, GoalCacheCodecObserver observer,
                    std::shared_ptr<GoalCacheWrites> writes);

    std::shared_ptr<StorageService> storage;
    QString userId;
    GoalCacheCodecObserver observer;
    std::shared_ptr<GoalCacheWrites> writes;
};

class GoalLocalDatasourceImpl : public GoalLocalDatasource {
public:
    // Without `writes` the data source orders only its own writes.
    GoalLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                            GoalCacheCodecObserver observer = {}, std::shared_ptr<GoalCacheWrites> writes = nullptr);

    QCoro::Task<QList<Goal>> getCachedGoals() override;
    QCoro::Task<> cacheGoals(QList<Goal> goals) override;
    QCoro::Task<> cacheGoal(Goal goal) override;
    QCoro::Task<> deleteCachedGoal(QString goalId) override;
    QCoro::Task<> clearCache() override;

    // "user_" + id + "_goals_cache" and "user_" + id + "_goals_last_sync".
    QString goalsKey() const;
    QString lastSyncKey() const;

private:
    GoalCacheSlot slot() const;

    GoalCacheAccess access_;
};

class CustomSeedLocalDatasourceImpl : public CustomSeedLocalDatasource {
public:
    CustomSeedLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId,
                                  GoalCacheCodecObserver observer = {},
                                  std::shared_ptr<GoalCacheWrites> writes = nullptr);

    QCoro::Task<QList<CustomSeed>> getCachedCustomSeeds() override;
    QCoro::Task<> cacheCustomSeeds(QList<CustomSeed> seeds) override;

    // "user_" + id + "_custom_seeds_cache".
    QString seedsKey() const;

private:
    GoalCacheAccess access_;
};

}  // namespace verdane
