/*
 * Holds the resolved locale as state and moves it only after the store has answered: a change is
 * written before it is published, and the stored choice replaces the start value when its read
 * completes.
 */
#include "core/localization/locale_notifier.h"
#include "core/di/guard.h"

namespace verdane {

LocaleNotifier::LocaleNotifier(std::shared_ptr<LocalizationService> service, AppLocale initial)
    : StateNotifier(LocalizationService::resolveSupportedLocale(initial)), service_(std::move(service)) {}

std::shared_ptr<LocaleNotifier> LocaleNotifier::start(std::shared_ptr<LocalizationService> service, AppLocale initial) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<LocaleNotifier> notifier(new LocaleNotifier(std::move(service), std::move(initial)));
    notifier->loadSavedLocale();
    return notifier;
}

QCoro::Task<> LocaleNotifier::changeLocale(AppLocale locale) {
    const AppLocale resolved = LocalizationService::resolveSupportedLocale(locale);
    const auto self = guardOf(this);
    // A copy of the pointer keeps the service alive while the write is suspended, even if the
    // notifier goes away.
    std::shared_ptr<LocalizationService> service = service_;
    auto saving = service->saveLocale(resolved);
    co_await std::move(saving);
    if (self) {
        self->setState(resolved);
    }
}

QCoro::Task<> LocaleNotifier::loadSavedLocale() {
    const auto self = guardOf(this);
    std::shared_ptr<LocalizationService> service = service_;
    try {
        auto pendingSaved = service->getSavedLocale();
        const AppLocale saved = co_await std::move(pendingSaved);
        if (self) {
            self->setState(saved);
        }
    } catch (const std::exception&) {
    }
}

}  // namespace verdane
