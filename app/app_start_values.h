#pragma once
// The appearance values start-up reads before the first frame and hands to
// the dependency container as start values.
#include "core/di/provider.h"
#include "core/layout/app_display_mode.h"
#include "core/localization/app_locale.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme.h"
#include "features/read_aloud/domain/read_aloud_preferences.h"

#include <vector>

namespace verdane {

class PreferencesStore;

struct AppStartValues {
    AppLocale locale;
    AppThemePreset preset = AppThemePreset::classicLight;
    bool elegantMotion = true;
    AppTextPreferences textPreferences;
    AppDisplaySettings displaySettings;
    // Read and normalised by start-up itself (it may rewrite the stored text).
    ReadAloudPreferences readAloudPreferences;

    // A value that is absent or of another kind gives its default;
    // `screenSize` is the logical size of the screen the window opens on.
    static AppStartValues read(const PreferencesStore& preferences, QSizeF screenSize);
    // Overrides of the start-value providers, in the container's order.
    std::vector<ProviderOverride> overrides() const;
};

}  // namespace verdane
