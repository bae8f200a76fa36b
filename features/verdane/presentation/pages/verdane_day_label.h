#pragma once
// The day headers of the home timeline: "今天", "昨天", "前天", "3天前" … and
// the date itself once a record is a week old.
#include "core/localization/app_localizations.h"

#include <QDate>
#include <QString>

namespace verdane {

// The label of the local day `day` seen on the local day `today`.
QString verdaneDayLabel(TextLanguage language, QDate day, QDate today);

}  // namespace verdane
