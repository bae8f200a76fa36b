#pragma once
// Per-topic text tables: a short key to the text of the current language.
// Each function has its own language rule and its own answer for an unknown key.
#include "core/localization/app_localizations.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

// English for "en"; Traditional for the script Hant or the countries TW and HK;
// else Simplified. An unknown key gives the row "unavailable". Each "{i}" is
// replaced by argument i (all in one pass, so argument text is never rescanned).
QString v149Text(const AppLocalizations& context, const QString& key, const QStringList& arguments = {});
QString courseServiceText(const AppLocalizations& context, const QString& key);
// Like v149Text; "{0}" becomes `value` (the empty text when absent).
QString courseChatText(const AppLocalizations& context, const QString& key,
                       const std::optional<QString>& value = std::nullopt);

// Traditional for Chinese with the script Hant or the countries TW, HK and MO,
// Simplified for other Chinese, English for any other language. An unknown key
// comes back as is.
QString inspirationAssistantText(const AppLocalizations& context, const QString& key,
                                 std::optional<qint64> count = std::nullopt, qint64 limit = 20);
QString readAloudText(const AppLocalizations& context, const QString& key);
QString calendarManagementText(const AppLocalizations& context, const QString& key);
QString textPreferencesText(const AppLocalizations& context, const QString& key);

// English for "en"; Traditional for TW, HK or MO, then for the script Hant.
// An unknown key gives the row "failed".
QString updateText(const AppLocalizations& context, const QString& key);
// Only this table's own keys are valid; another key throws ArgumentError.
QString privacyNoticeText(const AppLocalizations& context, const QString& key);

// One of the service's three reasons for a closed questionnaire, localized;
// any other reason is returned exactly as received.
QString courseServiceReason(const AppLocalizations& context, const QString& reason);
// An updater error code as the text of its `updateText` row ("failed" for unknown codes).
QString updateErrorText(const AppLocalizations& context, const QString& code);

}  // namespace verdane
