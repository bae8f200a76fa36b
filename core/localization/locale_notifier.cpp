#include "core/localization/locale_notifier.h"

#include <QPointer>

namespace verdane {

LocaleNotifier::LocaleNotifier(std::shared_ptr<LocalizationService> service, AppLocale initial)
    : StateNotifier(LocalizationService::resolveSupportedLocale(initial)), service_(std::move(service)) {}

std::shared_ptr<LocaleNotifier> LocaleNotifier::start(std::shared_ptr<LocalizationService> service, AppLocale initial) {
    std::shared_ptr<LocaleNotifier> notifier(new LocaleNotifier(std::move(service), std::move(initial)));
    notifier->loadSavedLocale();
    return notifier;
}

QCoro::Task<> LocaleNotifier::changeLocale(AppLocale locale) {
    const AppLocale resolved = LocalizationService::resolveSupportedLocale(locale);
    QPointer<LocaleNotifier> self(this);
    std::shared_ptr<LocalizationService> service = service_;
    co_await service->saveLocale(resolved);
    if (self) {
        self->setState(resolved);
    }
}

QCoro::Task<> LocaleNotifier::loadSavedLocale() {
    QPointer<LocaleNotifier> self(this);
    std::shared_ptr<LocalizationService> service = service_;
    try {
        const AppLocale saved = co_await service->getSavedLocale();
        if (self) {
            self->setState(saved);
        }
    } catch (const std::exception&) {
    }
}

}  // namespace verdane
