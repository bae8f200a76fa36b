#pragma once
// The chain step that tells the service the interface language: the header
// "Accept-Language" from the stored language and country and the platform's locale.
#include "core/localization/app_locale.h"
#include "core/network/api/interceptor.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class StorageService;

// "en", "zh-CN" or "zh-TW": the resolved interface locale's language code,
// with "-" and its country code when it has one.
QString resolveAcceptLanguage(const std::optional<QString>& languageCode, const std::optional<QString>& countryCode,
                              const AppLocale& systemLocale);

class LocaleInterceptor : public Interceptor {
public:
    using SystemLocale = std::function<AppLocale()>;

    // Reads the stored "language_code" and "country_code"; when reading fails
    // the request goes on without the header.
    explicit LocaleInterceptor(std::shared_ptr<StorageService> storage, SystemLocale systemLocale = platformLocale);

    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override;

    static AppLocale platformLocale();

private:
    struct ResolvedHeader {
        std::optional<QString> languageCode;
        std::optional<QString> countryCode;
        AppLocale systemLocale;
        QString text;
    };

    std::shared_ptr<StorageService> storage_;
    SystemLocale systemLocale_;
    std::optional<ResolvedHeader> lastHeader_;
};

}  // namespace verdane
