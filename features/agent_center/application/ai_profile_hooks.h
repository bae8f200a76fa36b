#pragma once
// What the agent features read of the user's profile: the membership level
// (the profile's level, 0 without a profile or below 1) and a profile reload
// after a paid request. Nothing here knows the profile; the profile feature
// overrides the hook in the wiring.
#include "core/di/provider.h"

#include <QCoroTask>

#include <functional>

namespace verdane {

struct AiProfileHooks {
    // The current membership level; nullopt while no profile is loaded.
    std::function<std::optional<qint64>(ProviderContainer&)> membershipLevel = [](ProviderContainer&) {
        return std::optional<qint64>();
    };
    // Reloads the profile (with its AI points); completes when done.
    std::function<QCoro::Task<>(ProviderContainer&)> reloadProfile;
};

extern const Provider<AiProfileHooks> aiProfileHooksProvider;

// The level the checks use: the profile's, 0 without one.
qint64 aiMembershipLevel(ProviderContainer& container);
// Starts a profile reload without waiting for it.
void startAiProfileReload(ProviderContainer& container);

}  // namespace verdane
