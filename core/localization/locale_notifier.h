#pragma once
// The current interface locale (always en, zh_CN or zh_TW), kept in step with
// the stored choice.
#include "core/di/state_notifier.h"
#include "core/localization/localization_service.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class LocaleNotifier : public StateNotifier<AppLocale> {
public:
    // A notifier at `initial` that has started reading the stored choice.
    static std::shared_ptr<LocaleNotifier> start(std::shared_ptr<LocalizationService> service, AppLocale initial);

    // Resolves and stores the locale, then publishes it. A failed write leaves
    // the state as it was and reaches the caller.
    QCoro::Task<> changeLocale(AppLocale locale);

private:
    LocaleNotifier(std::shared_ptr<LocalizationService> service, AppLocale initial);
    // Replaces the state with the stored choice. A failed read keeps the start value.
    QCoro::Task<> loadSavedLocale();

    std::shared_ptr<LocalizationService> service_;
};

}  // namespace verdane
