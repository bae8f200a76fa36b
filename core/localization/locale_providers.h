#pragma once
// Container entries of the interface locale.
#include "core/di/provider.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/localization_service.h"

namespace verdane {

// The LocalizationService over the application's StorageService.
extern const Provider<LocalizationService> localizationServiceProvider;
// The locale to start with: the system locale resolved, unless the entry
// point gives the stored choice as a start value.
extern const Provider<AppLocale> initialLocaleProvider;
// The current locale; creating it starts reading the stored choice.
extern const Provider<LocaleNotifier> localeProvider;

}  // namespace verdane
