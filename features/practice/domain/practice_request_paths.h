#pragma once
// The paths of the practice writes that the practice repository treats apart.
#include <QString>

namespace verdane {

inline const QString practiceCalendarPath = QStringLiteral("/practice/calendar");
inline const QString practiceCalendarPlansPath = QStringLiteral("/practice/calendar/plans");
inline const QString practiceImportFilePath = QStringLiteral("/practice/configurations/import-file");

// "/practice/calendar", "/practice/calendar/plans" or "/practice/calendar/plans/<one segment>/cancel".
bool isCalendarWritePath(const QString& path);
// "/practice/calendar/plans/<one segment>/cancel".
bool isCalendarPlanCancelPath(const QString& path);
// "/practice/plans" or "/practice/plans/<one segment>/next-round": answered with a plan.
bool isPlanAnswerPath(const QString& path);
// Statuses that refuse a calendar write for good: its journal record is dropped.
bool isDefinitiveCalendarRefusal(int status);

}  // namespace verdane
