/*
 * Carries the theme preset from start-up to storage. The controller's provider watches the initial
 * preset for the first state and hands over the preferences, which write a preset's storage value
 * into the preference store. A call to changePreset goes from published state to that store, and
 * choosing the current preset does neither.
 */
#include "core/theme/app_theme_controller.h"
#include "core/di/guard.h"

namespace verdane {

QCoro::Task<> AppThemePreferences::savePreset(AppThemePreset preset) {
    auto saving = store_->set(QString::fromLatin1(appThemePresetKey), storageValue(preset));
    co_await std::move(saving);
}

QCoro::Task<> AppThemeController::changePreset(AppThemePreset preset) {
    const AppThemePreset previous = state();
    if (preset == previous) {
        co_return;
    }
    // The controller may be gone by the time the save ends: the local copy keeps the preferences
    // alive, and the guard tells whether there is still a state to put back.
    const auto self = guardOf(this);
    auto preferences = preferences_;
    setState(preset);
    try {
        auto saving = preferences->savePreset(preset);
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            self->setState(previous);
        }
        throw;
    }
}

const Provider<AppThemePreset> initialAppThemePresetProvider{
    "initialAppThemePresetProvider",
    [](Ref&) { return std::make_shared<AppThemePreset>(AppThemePreset::classicLight); }};

const Provider<AppThemePreferences> appThemePreferencesProvider{
    "appThemePreferencesProvider",
    [](Ref& ref) { return std::make_shared<AppThemePreferences>(ref.read(appPreferenceStoreProvider)); }};

const Provider<AppThemeController> appThemePresetProvider{
    "appThemePresetProvider", [](Ref& ref) {
        auto preferences = ref.read(appThemePreferencesProvider);
        return std::make_shared<AppThemeController>(*ref.watch(initialAppThemePresetProvider), std::move(preferences));
    }};

}  // namespace verdane
