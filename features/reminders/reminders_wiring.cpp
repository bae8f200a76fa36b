/*
 * Connects the reminders feature to the practice feature in two ways: it fills in the link that
 * builds the reminder settings page, and it replaces the step that runs after a practice plan has
 * started. Both receive the container as an argument when they are called, so nothing is captured
 * here.
 */
#include "features/reminders/reminders_wiring.h"

#include "core/di/container_wiring.h"
#include "features/practice/application/practice_plan_hooks.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/application/reminder_providers.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/reminders/presentation/practice_reminder_settings_page.h"

namespace verdane {
namespace {

// A started plan asks for the reminders' permission and schedules them; the
// controller reports its own failure.
QCoro::Task<> requestRemindersAfterPlanStarted(ProviderContainer& container) {
    // This local lives in the coroutine frame and so keeps the controller alive while the request
    // below is suspended.
    const std::shared_ptr<ReminderController> controller = container.read(reminderControllerProvider);
    auto requesting = controller->requestAfterPlanStarted();
    co_await std::move(requesting);
}

}  // namespace

void remindersWiring(ContainerWiring& wiring) {
    wiring.addRegistration(practicePageLinksProvider, QStringLiteral("reminder settings"),
                           std::function<void(PracticePageLinks&)>([](PracticePageLinks& links) {
                               // Sets this one field and leaves the other links as they are. Each
                               // call builds a new page.
                               links.reminderSettings = [](ProviderContainer& container) -> QWidget* {
                                   return new PracticeReminderSettingsPage(container);
                               };
                           }));
    wiring.addOverride(practicePlanStartedStepProvider.overrideWithValue(
        std::make_shared<PracticePlanStartedStep>(requestRemindersAfterPlanStarted)));
}

}  // namespace verdane
