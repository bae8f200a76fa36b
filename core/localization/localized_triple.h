#pragma once
// A fixed text in the three interface languages, read from the resource tables.
#include "core/json/json.h"
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane {

struct LocalizedTriple {
    QString simplified;
    QString traditional;
    QString english;

    QString in(const AppLocalizations& context) const { return context.pick(simplified, traditional, english); }
    // Reads {"zh", "zh_TW", "en"}.
    static LocalizedTriple fromJson(const Json& value);
};

}  // namespace verdane
