#pragma once
// A course time as the course pages show it: epoch milliseconds as the
// business date and time at UTC+8, "2026/3/7 08:05"; anything else reads
// "未设置" in the current language.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane {

QString formatCourseTime(const AppLocalizations& context, const Json& value);

}  // namespace verdane
