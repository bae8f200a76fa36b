/*
 * Sets the interface language header on each request whose stored locale can be read. The two
 * stored codes are awaited first, then the platform locale is asked, and the three together form
 * the key of a one-entry cache. Only a changed key runs the locale resolution again.
 */
#include "core/network/interceptors/locale_interceptor.h"

#include "core/localization/localization_service.h"
#include "core/network/api/interceptor_phases.h"
#include "core/storage/storage_service.h"

#include <QLocale>

namespace verdane {

namespace {

[[maybe_unused]] const bool localePhasesDeclared =
    interceptorPhases::declare(typeid(LocaleInterceptor), interceptorPhases::request);

}  // namespace

// A resolved "zh" with country "CN" gives "zh-CN"; "en" with an empty country gives "en", without
// a dash.
QString resolveAcceptLanguage(const std::optional<QString>& languageCode, const std::optional<QString>& countryCode,
                              const AppLocale& systemLocale) {
    const AppLocale locale = LocalizationService::resolveInitialLocale(languageCode, countryCode, systemLocale);
    if (locale.countryCode.isEmpty()) {
        return locale.languageCode;
    }
    return locale.languageCode + QLatin1Char('-') + locale.countryCode;
}

LocaleInterceptor::LocaleInterceptor(std::shared_ptr<StorageService> storage, SystemLocale systemLocale)
    : storage_(std::move(storage)), systemLocale_(std::move(systemLocale)) {}

AppLocale LocaleInterceptor::platformLocale() { return AppLocale::fromQLocale(QLocale::system()); }

QCoro::Task<Interceptor::RequestResult> LocaleInterceptor::onRequest(HttpRequestOptions options) {
    std::optional<QString> languageCode;
    std::optional<QString> countryCode;
    try {
        auto pendingLanguageCode = storage_->get<QString>(QStringLiteral("language_code"));
        languageCode = co_await std::move(pendingLanguageCode);
        auto pendingCountryCode = storage_->get<QString>(QStringLiteral("country_code"));
        countryCode = co_await std::move(pendingCountryCode);
    } catch (...) {
        // A failure of either read ends here, even when the language code was already read.
        co_return options;
    }
    // Asked anew for every request, so a change of the platform's locale shows in the next header.
    AppLocale systemLocale = systemLocale_();
    // The stored codes and the platform's locale rarely change: what they gave last time is kept.
    if (!lastHeader_ || lastHeader_->languageCode != languageCode || lastHeader_->countryCode != countryCode ||
        lastHeader_->systemLocale != systemLocale) {
        // Resolved before the next statement moves the three inputs into the cache entry.
        QString text = resolveAcceptLanguage(languageCode, countryCode, systemLocale);
        lastHeader_ =
            ResolvedHeader{std::move(languageCode), std::move(countryCode), std::move(systemLocale), std::move(text)};
    }
    // No co_await lies between the comparison and this use, so another request on the same thread
    // cannot replace the entry in between.
    options.headers.set(QStringLiteral("Accept-Language"), lastHeader_->text);
    co_return options;
}

}  // namespace verdane
