#include "features/practice/presentation/pages/practice_page_openers.h"

#include "core/widgets/feedback/app_placeholder_page.h"
#include "features/practice/presentation/pages/practice_achievements_page.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/practice/presentation/pages/practice_home_page.h"
#include "features/practice/presentation/pages/practice_hub_page.h"
#include "features/practice/presentation/pages/practice_plan_editor.h"
#include "features/practice/presentation/pages/seed_cycle_plan_page.h"

namespace verdane {

QWidget* practiceCalendarPage(ProviderContainer&) { return new AppPlaceholderPage(true); }

QWidget* practiceReminderSettingsPage(ProviderContainer& container) {
    return container.read(practicePageLinksProvider)->reminderSettings(container);
}

QWidget* practiceAchievementsPage(ProviderContainer& container, PracticeType type, std::optional<QString> planId) {
    return new PracticeAchievementsPage(container, type, std::move(planId));
}

QWidget* seedCyclePlanPage(ProviderContainer& container, PracticePlan plan) {
    return new SeedCyclePlanPage(container, std::move(plan));
}

QWidget* practiceHubPage(ProviderContainer& container, PracticeType type, bool settingsMode) {
    if (!settingsMode) {
        return new PracticeHomePage(container, type);
    }
    return new PracticeHubPage(container, type);
}

QWidget* practicePlanEditorPage(ProviderContainer& container, PracticeType type, PracticePlan plan) {
    return new PracticePlanEditor(container, type, std::move(plan));
}

QWidget* practiceConfigurationEditorPage(ProviderContainer& container, std::optional<Json> summary,
                                         std::optional<Json> document, bool handBack) {
    return new PracticeConfigurationEditor(container, std::move(summary), std::move(document), handBack);
}

QWidget* practiceHeatmapView(const QMap<QString, qint64>&, qint64, qint64, bool) { return nullptr; }

QWidget* practiceCalendarScheduleList(ProviderContainer&, const PracticeCalendar&, bool) { return nullptr; }

}  // namespace verdane
