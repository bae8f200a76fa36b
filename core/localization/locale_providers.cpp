/*
 * Wires the locale chain: storage feeds the service, the service and the start locale feed the
 * notifier, and the notifier drives the process language.
 */
#include "core/localization/locale_providers.h"

#include "core/localization/process_language.h"
#include "core/storage/storage_providers.h"

namespace verdane {

const Provider<LocalizationService> localizationServiceProvider{
    "localizationServiceProvider",
    [](Ref& ref) { return std::make_shared<LocalizationService>(ref.read(storageServiceProvider)); }};

const Provider<AppLocale> initialLocaleProvider{
    "initialLocaleProvider", [](Ref&) {
        return std::make_shared<AppLocale>(
            LocalizationService::resolveSupportedLocale(AppLocale::fromQLocale(QLocale::system())));
    }};

const Provider<LocaleNotifier> localeProvider{"localeProvider", [](Ref& ref) {
                                                  auto service = ref.read(localizationServiceProvider);
                                                  auto locale = LocaleNotifier::start(
                                                      service, *ref.watch(initialLocaleProvider));
                                                  // The notifier becomes its QObject parent and
                                                  // deletes it. It is created after start, so its
                                                  // first sync applies the notifier's state at that
                                                  // point and later changes arrive by signal.
                                                  new ProcessLanguage(locale.get());
                                                  return locale;
                                              }};

}  // namespace verdane
