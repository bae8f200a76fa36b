#include "features/practice/presentation/pages/practice_page_openers.h"

#include "features/practice/application/practice_providers.h"
#include "features/practice/presentation/pages/practice_achievements_page.h"
#include "features/practice/presentation/pages/practice_calendar_page.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/practice/presentation/pages/practice_home_page.h"
#include "features/practice/presentation/pages/practice_hub_page.h"
#include "features/practice/presentation/pages/practice_plan_editor.h"
#include "features/practice/presentation/pages/seed_cycle_plan_page.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"
#include "features/practice/presentation/widgets/practice_heatmap.h"

namespace verdane {

QWidget* practiceCalendarPage(ProviderContainer& container) { return new PracticeCalendarPage(container); }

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

QWidget* practiceConfigurationEditorPage(ProviderContainer& container, std::optional<PracticeConfiguration> summary,
                                         std::optional<PracticeConfigurationVersion> document, bool handBack) {
    return new PracticeConfigurationEditor(container, std::move(summary), std::move(document), handBack);
}

QWidget* practiceHeatmapView(const QMap<QString, qint64>& counts, qint64 start, qint64 end, bool posterStyle) {
    return new PracticeHeatmap(counts, start, end, posterStyle);
}

QWidget* practiceCalendarScheduleList(ProviderContainer& container, const PracticeCalendar& calendar) {
    CalendarScheduleList::Params params;
    params.calendar = calendar;
    if (const auto* entries = container.read(practiceEntriesProvider)->state().valueOrNull()) {
        params.entries = practiceEntries(*entries);
    }
    params.now = (*container.read(practiceClockProvider))();
    return new CalendarScheduleList(container, std::move(params));
}

}  // namespace verdane
