#pragma once
// Turns any error into the text to show the user in the current language.
#include "core/localization/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

namespace verdane {

// Known service codes get fixed texts; otherwise the error's message is used: a
// trailing diagnostic reference becomes its explanation (or is dropped), type
// prefixes are removed, and the rest goes through featureText, also as "head: rest".
QString featureError(const AppLocalizations& context, const std::exception& error);
QString featureError(const AppLocalizations& context, const QString& message);
// A null pointer gives the empty text.
QString featureError(const AppLocalizations& context, const std::exception_ptr& error);

// The text for an error of the practice calendar or of a plan-configuration import,
// or nothing for any other error.
std::optional<QString> practiceCalendarErrorText(const AppLocalizations& context, const std::exception& error);
std::optional<QString> practiceCalendarErrorText(const AppLocalizations& context, const QString& message);

}  // namespace verdane
