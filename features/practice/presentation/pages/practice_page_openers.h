#pragma once
// The practice pages as the practice screens open one another: each builder
// makes a page to push over the whole window (pushAppPage), so that a page
// need not include every page it leads to.
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_configuration.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>

class QWidget;

namespace verdane {

class ProviderContainer;

// The openers that the practice widgets shown over `container` are handed.
PracticePageOpeners practicePageOpeners(ProviderContainer& container);
// Pushes the learning page of the item version (or, without one, the seed)
// over the whole window and completes once it is closed; with neither it does
// nothing.
QCoro::Task<> openPracticeLearning(QWidget* context, std::optional<QString> itemVersionId,
                                   std::optional<qint64> seedId);

QWidget* practiceCalendarPage(ProviderContainer& container);
QWidget* practiceReminderSettingsPage(ProviderContainer& container);
QWidget* practiceAchievementsPage(ProviderContainer& container, PracticeType type, std::optional<QString> planId);
QWidget* seedCyclePlanPage(ProviderContainer& container, PracticePlan plan);
// The practice hub of a type; outside the settings mode the practice home page of the type.
QWidget* practiceHubPage(ProviderContainer& container, PracticeType type, bool settingsMode);
QWidget* practicePlanEditorPage(ProviderContainer& container, PracticeType type, PracticePlan plan);
// The configuration editor; without a summary it creates one (closing with
// the created configuration when `handBack`, else with true).
QWidget* practiceConfigurationEditorPage(ProviderContainer& container, std::optional<PracticeConfiguration> summary,
                                         std::optional<PracticeConfigurationVersion> document, bool handBack);
// The heatmap of records per business day over [start, end), in the share
// palette for a poster; null where there is none.
QWidget* practiceHeatmapView(const QMap<QString, qint64>& counts, qint64 start, qint64 end, bool posterStyle);

}  // namespace verdane
