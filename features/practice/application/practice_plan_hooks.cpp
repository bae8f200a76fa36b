#include "features/practice/application/practice_plan_hooks.h"

namespace verdane {
namespace {

QCoro::Task<> practiceNoStepAfterStart(ProviderContainer&) { co_return; }

}  // namespace

const Provider<PracticePlanStartedStep> practicePlanStartedStepProvider{
    "practicePlanStartedStepProvider",
    [](Ref&) { return std::make_shared<PracticePlanStartedStep>(practiceNoStepAfterStart); }};

const Provider<PracticeProfileIdentityReader> practiceProfileIdentityProvider{
    "practiceProfileIdentityProvider", [](Ref&) {
        return std::make_shared<PracticeProfileIdentityReader>([](ProviderContainer&) { return PracticeProfileIdentity{}; });
    }};

}  // namespace verdane
