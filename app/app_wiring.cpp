#include "app/app_wiring.h"

#include "app/app_course_pages.h"
#include "app/app_inspiration_agents.h"
#include "app/app_message_avatars.h"
#include "app/app_plugin_agents.h"
#include "app/app_practice_profile.h"
#include "app/app_reminder_unread.h"
#include "app/app_update_settings.h"
#include "core/auth/auth_session_providers.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "features/agent_center/agent_center_wiring.h"
#include "features/agent_plugins/agent_plugins_wiring.h"
#include "features/auth/auth_wiring.h"
#include "features/coffee/coffee_wiring.h"
#include "features/course_services/course_services_wiring.h"
#include "features/courses/courses_wiring.h"
#include "features/foreground_sync/foreground_sync_wiring.h"
#include "features/goals/goals_wiring.h"
#include "features/inspirations/inspirations_wiring.h"
#include "features/messages/messages_wiring.h"
#include "features/offline_records/offline_records_wiring.h"
#include "features/practice/practice_wiring.h"
#include "features/push/push_wiring.h"
#include "features/reminders/reminders_wiring.h"
#include "features/preferences/preferences_wiring.h"
#include "features/profile/profile_wiring.h"
#include "features/read_aloud/read_aloud_wiring.h"
#include "features/tavix/tavix_wiring.h"
#include "features/checkins/checkins_wiring.h"
#include "features/verdane/verdane_wiring.h"
#include "plugins/plugins_wiring.h"

namespace verdane {

ContainerWiring appWiring() {
    ContainerWiring wiring;
    authSessionWiring(wiring);
    authWiring(wiring);
    // The preferences feed the scaffold's menu.
    preferencesWiring(wiring);
    verdaneWiring(wiring);
    goalsWiring(wiring);
    // The offline queue extends the record features below it.
    offlineRecordsWiring(wiring);
    foregroundSyncWiring(wiring);
    // The profile fills the scaffold's daily reward and drawer header, and the registration's code check.
    profileWiring(wiring);
    // The practice gives the home page its practice refresh, invalidation and views.
    practiceWiring(wiring);
    // The practice posters show the profile's name, avatar and invitation code.
    practiceProfileWiring(wiring);
    tavixWiring(wiring);
    checkinsWiring(wiring);
    coursesWiring(wiring);
    // The inbox joins the scaffold's app bars, the diagnostics and the settings pages.
    messagesWiring(wiring);
    // The message and partner views show the profile's avatars.
    messageAvatarsWiring(wiring);
    agentCenterWiring(wiring);
    agentPluginsWiring(wiring);
    inspirationsWiring(wiring);
    pluginsWiring(wiring);
    // The AI integrations page shows the agents' icons, requirements and prices.
    pluginAgentsWiring(wiring);
    // Read-aloud fills the settings hooks and the AI notice's button.
    readAloudWiring(wiring);
    // The settings pages open the update page.
    updateSettingsWiring(wiring);
    // Push binds the sign-in controller's sign-out hooks and the push settings page.
    pushWiring(wiring);
    // The practice calendar opens the reminder settings; a started plan asks for reminders.
    remindersWiring(wiring);
    // Each reminder refresh reads the inbox's unread count again.
    reminderUnreadWiring(wiring);
    // The course services reload their reads on course and AI-feedback changes.
    courseServicesWiring(wiring);
    // The course pages show the course agents, the course services' entries and pages.
    coursePagesWiring(wiring);
    // A discussion continues in the agent chat; the source picker shows inspiration excerpts.
    inspirationAgentsWiring(wiring);
    // The home section's app bar opens the coffee review first.
    coffeeWiring(wiring);
    return wiring;
}

std::vector<ProviderOverride> appOverrides(const AppContainerStart& start, const ContainerWiring& wiring) {
    std::vector<ProviderOverride> overrides{sharedPreferencesProvider.overrideWithValue(start.preferences)};
    for (ProviderOverride& value : start.values.overrides()) {
        overrides.push_back(std::move(value));
    }
    if (start.diagnostics) {
        overrides.push_back(diagnosticStoreProvider.overrideWithValue(start.diagnostics));
    }
    for (ProviderOverride& value : wiring.overrides()) {
        overrides.push_back(std::move(value));
    }
    return overrides;
}

}  // namespace verdane
