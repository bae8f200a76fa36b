#pragma once
// Catalogues of the three interface locales and of a few others, for table-driven cases.
#include "core/localization/app_localizations.h"

namespace verdane::test {

inline AppLocalizations english() { return lookupAppLocalizations({QStringLiteral("en"), {}, {}}); }
inline AppLocalizations simplified() {
    return lookupAppLocalizations({QStringLiteral("zh"), {}, QStringLiteral("CN")});
}
inline AppLocalizations traditional() {
    return lookupAppLocalizations({QStringLiteral("zh"), {}, QStringLiteral("TW")});
}

inline AppLocalizations catalogueFor(const QString& language) {
    if (language == u"en") {
        return english();
    }
    return language == u"zh_TW" ? traditional() : simplified();
}

}  // namespace verdane::test
