#pragma once
// Practice times for display, at UTC+8 in the locale of the view's catalogue.
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane {

// The locale's medium date and, unless `dateOnly`, the 24-hour time.
QString practiceTime(const AppLocalizations& context, qint64 t, bool dateOnly = false);
// "Today 07:30", "Tomorrow 07:30", "In 2 days 07:30", else the date and the time.
QString practiceScheduledTime(const AppLocalizations& context, qint64 at, qint64 now);
// The locale's numeric month and day ("Md") of the business date.
QString practiceMonthDay(const AppLocalizations& context, qint64 t);

}  // namespace verdane
