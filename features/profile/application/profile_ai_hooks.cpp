/*
 * Provides a default action that does nothing, and runs whichever action the container holds for a
 * hook.
 */
#include "features/profile/application/profile_ai_hooks.h"

namespace verdane {
namespace {

std::shared_ptr<ProfileContainerAction> noProfileAction() {
    return std::make_shared<ProfileContainerAction>([](ProviderContainer&) {});
}

}  // namespace

const Provider<ProfileContainerAction> aiBillingOverviewInvalidationProvider{
    "aiBillingOverviewInvalidationProvider", [](Ref&) { return noProfileAction(); }};

void runProfileHook(ProviderContainer& container, const Provider<ProfileContainerAction>& hook) {
    // Copied, so the callable stays valid even if it invalidates its own hook.
    const ProfileContainerAction action = *container.read(hook);
    action(container);
}

}  // namespace verdane
