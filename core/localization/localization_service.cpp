/*
 * Reduces any locale to one of the three supported ones and stores that reduced form as two
 * strings. Saving and loading both pass through resolveSupportedLocale, so whatever the store
 * holds, callers receive a supported locale. The script is not stored and not needed, because the
 * supported locales carry only a language and a country.
 */
#include "core/localization/localization_service.h"

#include "core/storage/storage_service.h"

namespace verdane {

AppLocale LocalizationService::resolveSupportedLocale(const AppLocale& locale) {
    if (locale.languageCode == u"en") {
        return supported_locales::english;
    }
    if (locale.languageCode != u"zh") {
        return supported_locales::simplifiedChinese;
    }
    if (locale.scriptCode == u"Hans") {
        return supported_locales::simplifiedChinese;
    }
    if (locale.scriptCode == u"Hant") {
        return supported_locales::traditionalChinese;
    }
    // Reached only for Chinese without Hans or Hant, so the script outranks the country:
    // zh_Hans_TW was already answered with zh_CN, while zh_HK becomes zh_TW here.
    const QString& country = locale.countryCode;
    if (country == u"TW" || country == u"HK" || country == u"MO") {
        return supported_locales::traditionalChinese;
    }
    return supported_locales::simplifiedChinese;
}

AppLocale LocalizationService::resolveInitialLocale(const std::optional<QString>& languageCode,
                                                    const std::optional<QString>& countryCode,
                                                    const std::optional<AppLocale>& systemLocale) {
    if (languageCode) {
        // The country counts only beside a stored language: "zh" with "TW" gives zh_TW, "zh" alone
        // gives zh_CN.
        return resolveSupportedLocale(AppLocale{*languageCode, {}, countryCode.value_or(QString())});
    }
    return resolveSupportedLocale(systemLocale ? *systemLocale : AppLocale::fromQLocale(QLocale::system()));
}

QCoro::Task<AppLocale> LocalizationService::getSavedLocale() {
    auto pendingLanguageCode = storage_->get<QString>(QStringLiteral("language_code"));
    const std::optional<QString> languageCode = co_await std::move(pendingLanguageCode);
    auto pendingCountryCode = storage_->get<QString>(QStringLiteral("country_code"));
    const std::optional<QString> countryCode = co_await std::move(pendingCountryCode);
    co_return resolveInitialLocale(languageCode, countryCode);
}

QCoro::Task<> LocalizationService::saveLocale(AppLocale locale) {
    const AppLocale supported = resolveSupportedLocale(locale);
    auto savingLanguage = storage_->set(QStringLiteral("language_code"), supported.languageCode);
    co_await std::move(savingLanguage);
    if (supported.countryCode.isEmpty()) {
        // Drops the country left by an earlier Chinese choice, so that English is not stored next
        // to "TW".
        auto removing = storage_->remove(QStringLiteral("country_code"));
        co_await std::move(removing);
    } else {
        auto saving = storage_->set(QStringLiteral("country_code"), supported.countryCode);
        co_await std::move(saving);
    }
}

QString LocalizationService::getLanguageDisplayName(const AppLocale& locale) {
    const QString name = locale.toString();
    if (name == u"zh_CN") {
        return QStringLiteral("简体中文");
    }
    if (name == u"zh_TW") {
        return QStringLiteral("繁體中文");
    }
    if (name == u"en") {
        return QStringLiteral("English");
    }
    // No label is known for other locales, so their own name is shown.
    return name;
}

}  // namespace verdane
