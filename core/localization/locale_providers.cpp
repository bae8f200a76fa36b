#include "core/localization/locale_providers.h"

#include "core/error/platform_errors.h"

namespace verdane {

const Provider<LocalizationService> localizationServiceProvider{
    "localizationServiceProvider", [](Ref&) -> std::shared_ptr<LocalizationService> {
        throw UnimplementedError(QStringLiteral("localizationServiceProvider must be overridden with the application's storage"));
    }};

const Provider<AppLocale> initialLocaleProvider{"initialLocaleProvider", [](Ref&) {
                                                    return std::make_shared<AppLocale>(LocalizationService::resolveSupportedLocale(
                                                        AppLocale::fromQLocale(QLocale::system())));
                                                }};

const Provider<LocaleNotifier> localeProvider{"localeProvider", [](Ref& ref) {
                                                  auto service = ref.read(localizationServiceProvider);
                                                  return LocaleNotifier::start(service, *ref.watch(initialLocaleProvider));
                                              }};

}  // namespace verdane
