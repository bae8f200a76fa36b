/*
 * Answers the practice feature's questions about the user from the profile feature's state. The
 * name and avatar are read at once from what the profile holds at that moment, while the
 * invitation code may need a service call and so comes from a coroutine.
 */
#include "app/app_practice_profile.h"

#include "core/di/container_wiring.h"
#include "features/practice/application/practice_plan_hooks.h"
#include "features/profile/application/invitation_providers.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/infrastructure/invitation_code_service.h"

namespace verdane {
namespace {

PracticeProfileIdentity practiceIdentityOfProfile(ProviderContainer& container) {
    const ProfileState& state = container.read(profileControllerProvider)->state();
    PracticeProfileIdentity identity;
    // Before a profile is loaded the username keeps its default, but the avatar address is still
    // copied.
    if (state.userProfile) {
        identity.username = state.userProfile->username;
    }
    identity.avatarUrl = state.avatarUrl;
    return identity;
}

// The kept code at once, else the service's; the profile's own provider
// stores and refreshes it.
QCoro::Task<QString> practiceInvitationCodeOfProfile(ProviderContainer& container) {
    // A kept code ends the coroutine here without touching the service. A code fetched below is
    // returned and not stored by this function.
    if (const std::optional<QString> kept = *container.read(cachedInvitationCodeProvider)) {
        co_return *kept;
    }
    // The local shared pointer keeps the service alive during the wait, and the container is not
    // used after this line.
    const std::shared_ptr<InvitationCodeService> service = container.read(invitationCodeServiceProvider);
    auto reading = service->getMyInvitationCode();
    co_return co_await std::move(reading);
}

}  // namespace

void practiceProfileWiring(ContainerWiring& wiring) {
    wiring.addOverride(practiceProfileIdentityProvider.overrideWithValue(
        std::make_shared<PracticeProfileIdentityReader>(practiceIdentityOfProfile)));
    wiring.addOverride(practiceInvitationCodeProvider.overrideWithValue(
        std::make_shared<PracticeInvitationCodeReader>(practiceInvitationCodeOfProfile)));
}

}  // namespace verdane
