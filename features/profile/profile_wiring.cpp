/*
 * Connects the profile feature to the app's container: session cleanup, sync refreshes, an app bar
 * button, the drawer header and the invitation code check. profileWiring() only registers
 * functions and overrides; the work in them happens later, when they are called with a container.
 * The two refresh coroutines answer with a bool that tells the sync whether the refresh succeeded.
 */
#include "features/profile/profile_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"

#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "core/network/api/api_client_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/daily_reward_providers.h"
#include "features/profile/application/invitation_providers.h"
#include "features/profile/application/profile_ai_hooks.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/application/service_points_provider.h"
#include "features/profile/infrastructure/invitation_code_service.h"
#include "features/profile/infrastructure/user_api_service.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"
#include "features/profile/application/membership_display_controller.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"
#include "features/profile/presentation/widgets/daily_reward_button.h"
#include "features/profile/presentation/widgets/membership_level_chip.h"
#include "features/profile/presentation/widgets/profile_avatar.h"

namespace verdane {
namespace {

QCoro::Task<bool> refreshProfileForSync(ProviderContainer& container) {
    // The local shared pointer keeps this controller alive across the await, even if the provider
    // is invalidated meanwhile. The controller's own answer is passed on unchanged.
    const std::shared_ptr<ProfileController> controller = container.read(profileControllerProvider);
    auto refreshing = controller->refreshFromSignal();
    co_return co_await std::move(refreshing);
}

// The points changed: everything that shows them reads again, and the
// refresh succeeds once a fresh overview has arrived.
QCoro::Task<bool> refreshBalanceForSync(ProviderContainer& container) {
    // The invalidations come before the read, so whatever shows points is already marked stale
    // while the new overview is on its way.
    invalidateBalanceProviders(container);
    container.invalidate(dailyRewardAvailableProvider);
    runProfileHook(container, aiBillingOverviewInvalidationProvider);
    const std::shared_ptr<UserApiService> api = container.read(userApiServiceProvider);
    auto reading = readBalanceOverview(api);
    // The overview itself is not used here; awaiting it matters because an exception leaves the
    // coroutine at this point and true is then not returned.
    co_await std::move(reading);
    co_return true;
}

// The drawer header: the avatar of the signed-in user and the level chip.
std::shared_ptr<DrawerProfileHeader> profileDrawerHeader() {
    auto header = std::make_shared<DrawerProfileHeader>();
    header->avatar = [](ProviderContainer& container, std::function<void()> openProfile, QWidget* parent) -> QWidget* {
        // The address is read once, when the avatar is built; this function sets up no
        // subscription to later changes.
        const std::optional<QString> url = container.read(currentUserAvatarUrlProvider)->state();
        auto* avatar = new ProfileAvatar(container, {.imageUrl = url, .radius = 40, .onTap = std::move(openProfile)},
                                         parent);
        avatar->setObjectName(QStringLiteral("drawer-avatar"));
        return avatar;
    };
    header->name = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
        // The chip likewise gets the level held at the moment it is built. The parent passed in
        // owns it, as Qt parents do.
        auto* chip = new MembershipLevelChip(container.read(membershipDisplayProvider)->state().vipLevel, parent);
        chip->setObjectName(QStringLiteral("drawer-membership-chip"));
        return chip;
    };
    return header;
}

}  // namespace

void profileWiring(ContainerWiring& wiring) {
    // Invalidating the controller at session cleanup keeps the profile of one account from being
    // carried into the next session.
    addSessionCleanup(
        wiring, QStringLiteral("profileController"),
        {.slot = SessionCleanupSlot::profile,
         .invalidate = [](ProviderContainer& container) { container.invalidate(profileControllerProvider); }});
    // Each entry pairs a sync domain with the function that refreshes it. The label and the domain
    // may differ: "points" is registered under the balance domain.
    addSyncRefresh(wiring, QStringLiteral("profile"), syncDomain::profile, refreshProfileForSync);
    addSyncRefresh(wiring, QStringLiteral("points"), syncDomain::balance, refreshBalanceForSync);
    addSyncRefresh(wiring, QStringLiteral("service points"), syncDomain::servicePoints, refreshServicePoints);
    addMainAppBarAction(wiring, QStringLiteral("dailyReward"),
                        {.order = 10, .build = [](ProviderContainer& container, QWidget* bar) -> QWidget* {
                             return new DailyRewardButton(container, true, bar);
                         }});
    // One header object is made during wiring and shared. That works because its functions receive
    // the container on each call and keep no account data themselves.
    wiring.addOverride(drawerProfileHeaderProvider.overrideWithValue(profileDrawerHeader()));
    // The registration checks an inviter's code through the invitation service
    // (signed out: the check acts for no user).
    wiring.addOverride(invitationCodeCheckProvider.overrideWith([](Ref& ref) -> std::shared_ptr<InvitationCodeCheck> {
        // The service gets the API client read from the provider here, not one bound to a user.
        return std::make_shared<InvitationCodeService>(ref.read(apiClientProvider));
    }));
}

}  // namespace verdane
