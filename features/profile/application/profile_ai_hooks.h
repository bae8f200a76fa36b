#pragma once
// What a change of the points does to the AI features' entries, filled in by
// the AI feature's wiring (the default does nothing): it drops the AI billing
// overview.
//
//   wiring.addOverride(aiBillingOverviewInvalidationProvider.overrideWithValue(
//       std::make_shared<ProfileContainerAction>([](ProviderContainer& c) { c.invalidate(aiBillingOverviewProvider); })));
//
// The sign-out of the profile page drops the chat history through the sign-in
// feature's `discardChatHistoryProvider`.
#include "core/di/provider.h"

#include <functional>

namespace verdane {

using ProfileContainerAction = std::function<void(ProviderContainer&)>;

extern const Provider<ProfileContainerAction> aiBillingOverviewInvalidationProvider;

// Runs the action the wiring gives the hook.
void runProfileHook(ProviderContainer& container, const Provider<ProfileContainerAction>& hook);

}  // namespace verdane
