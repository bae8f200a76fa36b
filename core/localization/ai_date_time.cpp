/*
 * Turns an optional time into text, giving a dash for absent and invalid times alike and passing
 * valid ones to formatLocalizedDateTime.
 */
#include "core/localization/ai_date_time.h"

#include "core/localization/date_formatting.h"

namespace verdane {

QString formatAiDateTime(const AppLocalizations& context, const std::optional<QDateTime>& time) {
    if (!time || !time->isValid()) {
        return QStringLiteral("—");
    }
    return formatLocalizedDateTime(context, *time);
}

}  // namespace verdane
