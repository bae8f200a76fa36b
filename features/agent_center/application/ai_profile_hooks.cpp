/*
 * Supplies the default hooks and turns them into a plain level and a reload that nobody awaits.
 */
#include "core/platform/container_tasks.h"
#include "features/agent_center/application/ai_profile_hooks.h"

namespace verdane {

const Provider<AiProfileHooks> aiProfileHooksProvider{"aiProfileHooksProvider",
                                                      [](Ref&) { return std::make_shared<AiProfileHooks>(); }};

qint64 aiMembershipLevel(ProviderContainer& container) {
    const std::optional<qint64> level = container.read(aiProfileHooksProvider)->membershipLevel(container);
    // A level of 3 stays 3, while nullopt, 0 and -1 all become 0.
    return level && *level >= 1 ? *level : 0;
}

void startAiProfileReload(ProviderContainer& container) {
    const auto hooks = container.read(aiProfileHooksProvider);
    // reloadProfile has no default, and calling an empty std::function throws.
    if (hooks->reloadProfile) {
        container.read(containerTasksProvider)->start(hooks->reloadProfile(container));
    }
}

}  // namespace verdane
