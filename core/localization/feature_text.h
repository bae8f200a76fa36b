#pragma once
// Turns a Simplified-Chinese (or, for one page, English) source text into the
// text of the current language; a text the lookup does not know comes back unchanged.
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane {

QString featureText(const AppLocalizations& context, const QString& source);

}  // namespace verdane
