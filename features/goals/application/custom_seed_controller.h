#pragma once
// Holds the user's own seeds: loads, creates and deletes them through the
// custom-seed repository.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/goals/application/custom_seed_state.h"
#include "features/goals/domain/repositories/goal_repository.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class CustomSeedController : public StateNotifier<CustomSeedState> {
public:
    // Starts loadSeeds at once.
    explicit CustomSeedController(std::shared_ptr<CustomSeedRepository> repository);

    QCoro::Task<> loadSeeds();
    // True when the seed was created; it is appended to `seeds`.
    QCoro::Task<bool> createSeed(QString positiveName, std::optional<QString> negativeName = std::nullopt);
    QCoro::Task<> deleteSeed(QString seedId);

    void clearSuccessMessage();
    void clearError();

private:
    std::shared_ptr<CustomSeedRepository> repository_;
    OwnedTasks tasks_;
};

}  // namespace verdane
