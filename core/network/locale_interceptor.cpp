/*
 * Puts the interface language on each request, with the stored codes supplied by an injected
 * reader function. The reader is awaited first; its codes and the platform's locale are then
 * resolved into one language tag. Nothing is kept between requests, so a changed setting counts
 * from the next one.
 */
#include "core/network/locale_interceptor.h"

#include "core/localization/localization_service.h"

#include <QLocale>

namespace verdane {

// An empty country leaves the bare language code: "en", but "zh-TW" for "zh" with "TW".
QString resolveAcceptLanguage(const std::optional<QString>& languageCode, const std::optional<QString>& countryCode,
                              const AppLocale& systemLocale) {
    const AppLocale locale = LocalizationService::resolveInitialLocale(languageCode, countryCode, systemLocale);
    if (locale.countryCode.isEmpty()) {
        return locale.languageCode;
    }
    return locale.languageCode + QLatin1Char('-') + locale.countryCode;
}

LocaleInterceptor::LocaleInterceptor(StoredLocaleReader readStoredLocale, SystemLocale systemLocale)
    : readStoredLocale_(std::move(readStoredLocale)), systemLocale_(std::move(systemLocale)) {}

AppLocale LocaleInterceptor::platformLocale() { return AppLocale::fromQLocale(QLocale::system()); }

QCoro::Task<Interceptor::RequestResult> LocaleInterceptor::onRequest(HttpRequestOptions options) {
    std::optional<StoredLocale> stored;
    try {
        stored = co_await readStoredLocale_();
    } catch (...) {
        co_return options;
    }
    // Reached only when the reader succeeded, so stored holds a value here.
    options.headers.set(QStringLiteral("Accept-Language"),
                        resolveAcceptLanguage(stored->languageCode, stored->countryCode, systemLocale_()));
    co_return options;
}

}  // namespace verdane
