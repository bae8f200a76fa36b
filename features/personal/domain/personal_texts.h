#pragma once
// The texts of the seed-partner, memory and shared-record pages, and the two
// rules that turn seed-partner threads and failed operations into text.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

namespace verdane {

// The text of a key of the personal table in the catalogue's language:
// English for "en", Traditional for script Hant or country TW, else Simplified.
// A key outside the table is a programming error (ArgumentError).
QString personalText(const AppLocalizations& context, const QString& key);
bool isPersonalTextKey(const QString& key);

// The partner title (or, with `body`, the partner notice) of a seed-partner
// thread or inbox item; `fallback` for every other message (and for none).
QString partnerMessageText(const AppLocalizations& context, const Json* message, const QString& fallback,
                           bool body = false);
inline QString partnerMessageText(const AppLocalizations& context, const std::optional<Json>& message,
                                  const QString& fallback, bool body = false) {
    return partnerMessageText(context, message ? &*message : nullptr, fallback, body);
}

// The text for a failed personal operation: the VIP refusal, "not available"
// (404/405), "conflict" (409), else the generic text.
QString personalError(const AppLocalizations& context, const std::exception_ptr& error);

// "NOTICE" for a missing or unknown permission.
QString sendPermissionOrNotice(const Json& value);

}  // namespace verdane
