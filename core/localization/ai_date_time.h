#pragma once
// The date and time of an AI answer, a course submission or a check-in record
// as their pages show it: "—" when there is none, else the local date and the
// hour and minute in the locale's style.
#include "core/localization/app_localizations.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane {

QString formatAiDateTime(const AppLocalizations& context, const std::optional<QDateTime>& time);

}  // namespace verdane
