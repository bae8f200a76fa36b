#pragma once
// What a network diagnostic code means for the user, and the help text for a
// failed name lookup.
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane {

// The explanation of a diagnostic code, in English when `english` is set and in
// Simplified Chinese otherwise; unknown codes get a general text.
QString diagnosticExplanation(const QString& code, bool english);

// English for the language "en", Traditional for TW, HK or the script Hant, else Simplified.
QString diagnosticText(const AppLocalizations& context, const QString& simplified, const QString& english,
                       const QString& traditional);

QString dnsConnectionHelp(const AppLocalizations& context);

}  // namespace verdane
