/*
 * Builds the practice pages behind plain functions that return QWidget pointers, so a caller needs
 * only the declarations. practicePageOpeners bundles several of them into callbacks bound to one
 * container, for widgets that know neither the pages nor the container. Most functions here only
 * construct a page and leave showing it to the caller; openPracticeLearning also finds its
 * container, pushes the page and waits for it.
 */
#include "features/practice/presentation/pages/practice_page_openers.h"

#include "core/theme/app_scope.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/practice/presentation/pages/practice_achievements_page.h"
#include "features/practice/presentation/pages/practice_calendar_page.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/practice/presentation/pages/practice_home_page.h"
#include "features/practice/presentation/pages/practice_hub_page.h"
#include "features/practice/presentation/pages/practice_learning_page.h"
#include "features/practice/presentation/pages/practice_plan_editor.h"
#include "features/practice/presentation/pages/seed_cycle_plan_page.h"
#include "features/practice/presentation/widgets/practice_heatmap.h"

namespace verdane {

// The callbacks keep the container's address, not a share in it, so the container must outlive the
// returned openers and whatever copies them. openLearning is the exception: it captures nothing
// and looks the container up from the widget it is called with.
PracticePageOpeners practicePageOpeners(ProviderContainer& container) {
    PracticePageOpeners openers;
    openers.openLearning = openPracticeLearning;
    openers.openEntry = [container = &container](QWidget* from, QString entryId) {
        return openPracticeEntryDetailPage(from, *container, std::move(entryId));
    };
    openers.calendarPage = [container = &container] { return practiceCalendarPage(*container); };
    openers.seedCyclePlanPage = [container = &container](PracticePlan plan) {
        return seedCyclePlanPage(*container, std::move(plan));
    };
    // Passing no plan id opens the achievements for the type as a whole instead of for one plan.
    openers.achievementsPage = [container = &container](PracticeType type) {
        return practiceAchievementsPage(*container, type, std::nullopt);
    };
    openers.reminderSettingsPage = [container = &container] { return practiceReminderSettingsPage(*container); };
    return openers;
}

QCoro::Task<> openPracticeLearning(QWidget* context, std::optional<QString> itemVersionId,
                                   std::optional<qint64> seedId) {
    if (!itemVersionId && !seedId) {
        co_return;
    }
    // The container in scope at the widget comes first and the published one is only the fallback.
    // With neither, no page is built and the task completes at once, just as it does without a
    // subject.
    ProviderContainer* container = appProviderContainerOf(context);
    if (!container) {
        container = publishedAppProviderContainer();
    }
    if (!container) {
        co_return;
    }
    // Over the page of the shell that opened it, so the navigation stays beside it.
    auto showing = pushAppPage(context, new PracticeLearningPage(*container, seedId, itemVersionId));
    co_await std::move(showing);
}

QWidget* practiceCalendarPage(ProviderContainer& container) { return new PracticeCalendarPage(container); }

// Goes through the links table rather than naming a page class, so a feature that registers its
// own reminder settings is picked up here without a change.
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

}  // namespace verdane
