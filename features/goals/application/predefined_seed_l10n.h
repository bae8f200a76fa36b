#pragma once
// The localized names of both sides of the ten predefined seeds.
#include "core/localization/app_localizations.h"

#include <QString>

namespace verdane {

struct PredefinedSeedL10n {
    // The virtue's name, or with `isNegative` its opposite's, in the catalogue's
    // language (Simplified for zh and zh_CN, Traditional for zh_TW, English
    // otherwise); the empty text for an id outside 1..10.
    static QString getSeedName(const AppLocalizations& localizations, int seedId, bool isNegative = false);
};

}  // namespace verdane
