/*
 * Gives the three hook providers values that work without any wiring: a step that finishes at
 * once, an identity with both fields empty, and a code reader that fails.
 */
#include "features/practice/application/practice_plan_hooks.h"

#include "core/error/platform_errors.h"

namespace verdane {
namespace {

QCoro::Task<> practiceNoStepAfterStart(ProviderContainer&) { co_return; }

// Being a coroutine, it delivers the StateError to whoever awaits the task instead of throwing
// from the call.
QCoro::Task<QString> practiceNoInvitationCode(ProviderContainer&) {
    throw StateError(QStringLiteral("邀请码暂不可用"));
    // Not reached, but the co_return is what makes this function a coroutine.
    co_return QString();
}

}  // namespace

const Provider<PracticePlanStartedStep> practicePlanStartedStepProvider{
    "practicePlanStartedStepProvider",
    [](Ref&) { return std::make_shared<PracticePlanStartedStep>(practiceNoStepAfterStart); }};

const Provider<PracticeProfileIdentityReader> practiceProfileIdentityProvider{
    "practiceProfileIdentityProvider", [](Ref&) {
        return std::make_shared<PracticeProfileIdentityReader>([](ProviderContainer&) { return PracticeProfileIdentity{}; });
    }};

const Provider<PracticeInvitationCodeReader> practiceInvitationCodeProvider{
    "practiceInvitationCodeProvider",
    [](Ref&) { return std::make_shared<PracticeInvitationCodeReader>(practiceNoInvitationCode); }};

}  // namespace verdane
