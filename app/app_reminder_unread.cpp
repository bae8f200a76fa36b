#include "app/app_reminder_unread.h"

#include "core/di/container_wiring.h"
#include "features/messages/application/communication_providers.h"
#include "features/reminders/presentation/reminder_pages.h"

namespace verdane {

// Installs a callback that starts a reload of the unread notification count. Its result is
// dropped, so whoever triggers the refresh neither waits for the count nor receives it.
void reminderUnreadWiring(ContainerWiring& wiring) {
    wiring.addOverride(reminderUnreadRefreshProvider.overrideWithValue(
        std::make_shared<ReminderUnreadRefresh>([](ProviderContainer& container) {
            auto reading = reloadNotificationUnread(container);
            Q_UNUSED(reading);
        })));
}

}  // namespace verdane
