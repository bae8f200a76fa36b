#include "features/reminders/reminders_wiring.h"

#include "core/di/container_wiring.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/reminders/presentation/practice_reminder_settings_page.h"

namespace verdane {

void remindersWiring(ContainerWiring& wiring) {
    wiring.addRegistration(practicePageLinksProvider, QStringLiteral("reminder settings"),
                           std::function<void(PracticePageLinks&)>([](PracticePageLinks& links) {
                               links.reminderSettings = [](ProviderContainer& container) -> QWidget* {
                                   return new PracticeReminderSettingsPage(container);
                               };
                           }));
}

}  // namespace verdane
