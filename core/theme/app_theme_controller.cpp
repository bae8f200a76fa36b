#include "core/theme/app_theme_controller.h"

#include <QPointer>

namespace verdane {

QCoro::Task<> AppThemePreferences::savePreset(AppThemePreset preset) {
    co_await store_->set(QString::fromLatin1(appThemePresetKey), storageValue(preset));
}

QCoro::Task<> AppThemeController::changePreset(AppThemePreset preset) {
    const AppThemePreset previous = state();
    if (preset == previous) {
        co_return;
    }
    QPointer<AppThemeController> self(this);
    auto preferences = preferences_;
    setState(preset);
    try {
        co_await preferences->savePreset(preset);
    } catch (...) {
        if (self) {
            self->setState(previous);
        }
        throw;
    }
}

const Provider<AppThemePreset> initialAppThemePresetProvider{
    "initialAppThemePresetProvider", [](Ref&) { return std::make_shared<AppThemePreset>(AppThemePreset::classicLight); }};

const Provider<AppThemePreferences> appThemePreferencesProvider{
    "appThemePreferencesProvider",
    [](Ref& ref) { return std::make_shared<AppThemePreferences>(ref.read(appPreferenceStoreProvider)); }};

const Provider<AppThemeController> appThemePresetProvider{
    "appThemePresetProvider", [](Ref& ref) {
        auto preferences = ref.read(appThemePreferencesProvider);
        return std::make_shared<AppThemeController>(*ref.watch(initialAppThemePresetProvider), std::move(preferences));
    }};

}  // namespace verdane
