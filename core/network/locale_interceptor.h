#pragma once
// The chain step that tells the service the interface language: the header
// "Accept-Language" from the stored language and country and the platform's locale.
#include "core/localization/app_locale.h"
#include "core/network/interceptor.h"

#include <QString>

#include <functional>
#include <optional>

namespace verdane {

// "en", "zh-CN" or "zh-TW": the resolved interface locale's language code,
// with "-" and its country code when it has one.
QString resolveAcceptLanguage(const std::optional<QString>& languageCode, const std::optional<QString>& countryCode,
                              const AppLocale& systemLocale);

struct StoredLocale {
    std::optional<QString> languageCode;  // "language_code"
    std::optional<QString> countryCode;   // "country_code"
};

class LocaleInterceptor : public Interceptor {
public:
    // Reads the two stored strings; may fail, and the request then goes without the header.
    using StoredLocaleReader = std::function<QCoro::Task<StoredLocale>()>;
    using SystemLocale = std::function<AppLocale()>;

    explicit LocaleInterceptor(StoredLocaleReader readStoredLocale, SystemLocale systemLocale = platformLocale);

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override;

    static AppLocale platformLocale();

private:
    StoredLocaleReader readStoredLocale_;
    SystemLocale systemLocale_;
};

}  // namespace verdane
