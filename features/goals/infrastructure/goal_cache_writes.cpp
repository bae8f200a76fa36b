#include "features/goals/infrastructure/goal_cache_writes.h"

namespace verdane {

GoalCacheWrites::Turn GoalCacheWrites::join(const QString& key) {
    // Chains whose last operation ended go first, so the table holds only the keys in use.
    chains_.removeIf([](const auto& entry) { return entry.value().expired(); });
    std::shared_ptr<OperationChain> chain = chains_.value(key).lock();
    if (!chain) {
        chain = std::make_shared<OperationChain>();
        chains_.insert(key, chain);
    }
    OperationChain::Turn turn = chain->join();
    return Turn{std::move(chain), std::move(turn)};
}

qsizetype GoalCacheWrites::activeKeys() const {
    qsizetype active = 0;
    for (const std::weak_ptr<OperationChain>& chain : chains_) {
        active += chain.expired() ? 0 : 1;
    }
    return active;
}

}  // namespace verdane
