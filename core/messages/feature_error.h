#pragma once
// Turns any error into the text to show the user in the current language.
#include "core/localization/app_localizations.h"
#include "core/localization/localized_triple.h"

#include <QHash>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace verdane {

// Known service codes get fixed texts; otherwise the error's message is used: a
// trailing diagnostic reference becomes its explanation (or is dropped), type
// prefixes are removed, and the rest goes through featureText, also as "head: rest".
QString featureError(const AppLocalizations& context, const std::exception& error);
QString featureError(const AppLocalizations& context, const QString& message);
// A null pointer gives the empty text.
QString featureError(const AppLocalizations& context, const std::exception_ptr& error);

// A feature's own texts: for an error that only the feature knows (one of its
// own service codes), the text to show; nothing leaves the error to the
// general texts of featureError.
using OwnErrorTexts = std::function<std::optional<QString>(const AppLocalizations&, const std::exception_ptr&)>;

// A feature's service codes, each with its text in the three languages, as
// the code of a UserApiException or a ServerException carries them.
OwnErrorTexts ownErrorCodes(QHash<QString, LocalizedTriple> codes);

// The one entry point a feature's failure text goes through: its own text of
// the error when it has one, else the general text of featureError.
QString featureError(const AppLocalizations& context, const std::exception_ptr& error, const OwnErrorTexts& own);

// The text for an error of the practice calendar or of a plan-configuration import,
// or nothing for any other error.
std::optional<QString> practiceCalendarErrorText(const AppLocalizations& context, const std::exception& error);
std::optional<QString> practiceCalendarErrorText(const AppLocalizations& context, const QString& message);

}  // namespace verdane
