#pragma once
// Display texts of calendar slots and plans.
#include "features/practice/domain/practice_calendar.h"

#include <QString>

#include <map>
#include <vector>

class QWidget;

namespace verdane {

class AppLocalizations;

// The localized name of the slot's seed (1..10), else its itemName, else "".
QString calendarItemText(const AppLocalizations& texts, const CalendarSlot& slot);
// The plan's name, "" without one.
QString calendarPlanName(const PracticePlan& plan);
// Plan id to name over `plans`.
std::map<QString, QString> calendarPlanNames(const std::vector<PracticePlan>& plans);

}  // namespace verdane
