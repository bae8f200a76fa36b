#pragma once
// Resolves any locale to one of the three the interface speaks (en, zh_CN, zh_TW)
// and keeps the user's choice in the key-value store.
#include "core/localization/app_locale.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

namespace supported_locales {
inline const AppLocale english{QStringLiteral("en"), {}, {}};
inline const AppLocale simplifiedChinese{QStringLiteral("zh"), {}, QStringLiteral("CN")};
inline const AppLocale traditionalChinese{QStringLiteral("zh"), {}, QStringLiteral("TW")};
}  // namespace supported_locales

class LocalizationService {
public:
    explicit LocalizationService(std::shared_ptr<StorageService> storage) : storage_(std::move(storage)) {}

    // The stored choice ("language_code", then "country_code") resolved without a
    // system locale. A failed read surfaces as the store's CacheException.
    QCoro::Task<AppLocale> getSavedLocale();
    // Stores the supported form of `locale`: its language, and its country or,
    // for English, no "country_code" at all.
    QCoro::Task<> saveLocale(AppLocale locale);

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

private:
    std::shared_ptr<StorageService> storage_;
};

}  // namespace verdane
