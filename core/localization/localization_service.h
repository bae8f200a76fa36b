#pragma once
// Resolves any locale to one of the three the interface speaks (en, zh_CN, zh_TW)
// and keeps the user's choice in the key-value store.
#include "core/localization/app_locale.h"

#include <QString>

#include <optional>

namespace verdane {

namespace supported_locales {
inline const AppLocale english{QStringLiteral("en"), {}, {}};
inline const AppLocale simplifiedChinese{QStringLiteral("zh"), {}, QStringLiteral("CN")};
inline const AppLocale traditionalChinese{QStringLiteral("zh"), {}, QStringLiteral("TW")};
}  // namespace supported_locales

class LocalizationService {
public:
    // en for the language "en" only; zh_TW for Chinese in the Hant script or for
    // TW, HK and MO without a script; zh_CN for everything else, other languages too.
    static AppLocale resolveSupportedLocale(const AppLocale& locale);

    // A stored language code (even an empty one) wins over the system locale; without
    // one, `systemLocale` or else the platform's current locale is resolved.
    static AppLocale resolveInitialLocale(const std::optional<QString>& languageCode,
                                          const std::optional<QString>& countryCode,
                                          const std::optional<AppLocale>& systemLocale = std::nullopt);

    // The label of a locale in the language menus, the same in every interface language.
    static QString getLanguageDisplayName(const AppLocale& locale);
};

}  // namespace verdane
