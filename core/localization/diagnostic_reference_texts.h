#pragma once
// What the diagnostic code at the end of a failed request's message means for
// the user: the texts featureError shows in place of such a message.
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane::diagnostic_reference {

// In English when `english` is set, else in Simplified Chinese; unknown codes
// get a general text.
QString explanation(const QString& code, bool english);
// The help for a failed name lookup, in the language of the context's locale.
QString nameLookupHelp(const AppLocalizations& context);

}  // namespace verdane::diagnostic_reference
