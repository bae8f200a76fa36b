#pragma once
// The custom allocation of one weekday: a plan chosen for each of its times.
// It answers the weekday's entries with the chosen plans, or nothing when
// cancelled; the caller's entries are never changed.
#include "features/practice/domain/calendar_week_edit.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace verdane {

QCoro::Task<std::optional<CalendarWeek>> showCalendarDayAssignments(QWidget* context, QString dayName,
                                                                   CalendarWeek dayTimes,
                                                                   std::vector<std::pair<QString, QString>> plans);

}  // namespace verdane
