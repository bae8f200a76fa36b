/*
 * Connects the agent feature to the profile, session clean-up and change feed by registering
 * everything on one ContainerWiring. Provider overrides carry the membership level, a profile
 * reload, a chip builder and a points invalidation between the two features, so they meet in the
 * container. The clean-up and reload registrations hand over callbacks that invalidate agent
 * providers.
 */
#include "features/agent_center/agent_center_wiring.h"

#include "core/auth/session_cleanup.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/presentation/widgets/agent_requirement_chips.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/profile/application/profile_ai_hooks.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/domain/membership_status.h"
#include "features/profile/presentation/widgets/membership_level_chip.h"

namespace verdane {
namespace {

// The agents read the membership of the signed-in user's profile and reload it after a paid request.
AiProfileHooks profileHooks() {
    return {
        .membershipLevel = [](ProviderContainer& container) -> std::optional<qint64> {
            const std::shared_ptr<std::optional<UserProfile>> profile = container.read(currentUserProfileProvider);
            // A null pointer and an empty optional both mean that no profile is at hand. The
            // answer is then no level at all, which callers can tell from level 0.
            if (!profile || !*profile) {
                return std::nullopt;
            }
            // The expiry time goes in with the stored level, so the result is what
            // resolveMembershipStatus() makes of both and not the stored field alone.
            return resolveMembershipStatus((*profile)->vipExpireTime, (*profile)->vipLevel).vipLevel;
        },
        .reloadProfile = [](ProviderContainer& container) -> QCoro::Task<> {
            auto loading = container.read(profileControllerProvider)->loadUserProfile();
            co_await std::move(loading);
        },
    };
}

void profileWiring(ContainerWiring& wiring) {
    wiring.addOverride(aiProfileHooksProvider.overrideWithValue(std::make_shared<AiProfileHooks>(profileHooks())));
    // The chip is made with new and given the caller's parent, which follows Qt's parent
    // ownership.
    wiring.addOverride(aiMembershipChipProvider.overrideWithValue(std::make_shared<AiMembershipChipBuilder>(
        [](qint64 level, QWidget* parent) -> QWidget* { return new MembershipLevelChip(level, parent); })));
    wiring.addOverride(aiBillingOverviewInvalidationProvider.overrideWithValue(std::make_shared<ProfileContainerAction>(
        [](ProviderContainer& container) { container.invalidate(aiBillingOverviewProvider); })));
}

}  // namespace

void agentCenterWiring(ContainerWiring& wiring) {
    profileWiring(wiring);
    addSessionCleanup(wiring, QStringLiteral("aiAgents"),
                      {.slot = SessionCleanupSlot::ai, .invalidate = invalidateAiAgentProviders});
    // The callback gets only the container and can't tell which conversation changed, so both
    // families are invalidated whole.
    addSyncReload(wiring, QStringLiteral("the conversations"), syncDomain::aiConversations,
                  [](ProviderContainer& container) {
                      aiConversationsProvider.invalidateAll(container);
                      inspirationConversationsProvider.invalidateAll(container);
                  });
    addSyncReload(wiring, QStringLiteral("the AI points"), syncDomain::balance,
                  [](ProviderContainer& container) { container.invalidate(aiBillingOverviewProvider); });
    addSyncReload(wiring, QStringLiteral("the course agents"), syncDomain::courses,
                  [](ProviderContainer& container) { container.invalidate(courseChatAgentsProvider); });
}

}  // namespace verdane
