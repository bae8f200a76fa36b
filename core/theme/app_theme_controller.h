#pragma once
// The current preset: saved under "app_theme_preset", restored at start-up.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/theme/app_preference_store.h"
#include "core/theme/app_theme.h"

#include <QCoroTask>

namespace verdane {

inline constexpr const char* appThemePresetKey = "app_theme_preset";

class AppThemePreferences {
public:
    explicit AppThemePreferences(std::shared_ptr<AppPreferenceStore> store) : store_(std::move(store)) {}
    QCoro::Task<> savePreset(AppThemePreset preset);

private:
    std::shared_ptr<AppPreferenceStore> store_;
};

class AppThemeController : public StateNotifier<AppThemePreset> {
    Q_OBJECT
public:
    AppThemeController(AppThemePreset initial, std::shared_ptr<AppThemePreferences> preferences)
        : StateNotifier(initial), preferences_(std::move(preferences)) {}

    // Publishes the preset at once, then saves it; a failed save publishes the
    // previous preset again and rethrows.
    QCoro::Task<> changePreset(AppThemePreset preset);

private:
    std::shared_ptr<AppThemePreferences> preferences_;
};

extern const Provider<AppThemePreset> initialAppThemePresetProvider;
extern const Provider<AppThemePreferences> appThemePreferencesProvider;
extern const Provider<AppThemeController> appThemePresetProvider;

}  // namespace verdane
