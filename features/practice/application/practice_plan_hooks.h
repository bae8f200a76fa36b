#pragma once
// What the practice pages take from features that sit above them, each with a
// harmless default that those features override in their wiring: the step
// after a plan starts (the reminders), the signed-in user's profile name and
// avatar, and the user's own invitation code.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace verdane {

class ProviderContainer;

// Runs after a plan has started; it reports its own failures and never fails.
// Default: nothing.
using PracticePlanStartedStep = std::function<QCoro::Task<>(ProviderContainer&)>;
extern const Provider<PracticePlanStartedStep> practicePlanStartedStepProvider;

// The profile's name and avatar address of the signed-in user. Default: none of either.
struct PracticeProfileIdentity {
    std::optional<QString> username;
    std::optional<QString> avatarUrl;
};
using PracticeProfileIdentityReader = std::function<PracticeProfileIdentity(ProviderContainer&)>;
extern const Provider<PracticeProfileIdentityReader> practiceProfileIdentityProvider;

// The signed-in user's own invitation code; a failed read reaches the caller.
// Default: fails with StateError "邀请码暂不可用".
using PracticeInvitationCodeReader = std::function<QCoro::Task<QString>(ProviderContainer&)>;
extern const Provider<PracticeInvitationCodeReader> practiceInvitationCodeProvider;

}  // namespace verdane
