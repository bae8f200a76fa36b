#pragma once
// Dates and times in the order and style of the current interface locale, from
// the locale data's "yMd" and "jm" skeletons, in the device's time zone.
#include "core/localization/app_localizations.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace verdane {

QString formatLocalizedDate(const AppLocalizations& context, const QDateTime& instant);
// The date, a space, and the hour and minute in the locale's 12- or 24-hour form.
QString formatLocalizedDateTime(const AppLocalizations& context, const QDateTime& instant);
// An ISO 8601 date or date-time (fields out of range roll over) as a localized
// date; any other text comes back unchanged.
QString formatLocalizedDateString(const AppLocalizations& context, const QString& text);

// The same in a given zone instead of the device's.
QString formatLocalizedDate(const AppLocalizations& context, const QDateTime& instant, const QTimeZone& zone);
QString formatLocalizedDateTime(const AppLocalizations& context, const QDateTime& instant, const QTimeZone& zone);
// The date with the abbreviated month name ("yMMMd": "Mar 5, 2026", "2026年3月5日").
QString formatLocalizedAbbreviatedDate(const AppLocalizations& context, const QDateTime& instant, const QTimeZone& zone);

}  // namespace verdane
