#pragma once
// The names and descriptions of the four theme presets in the current language.
#include "core/localization/app_localizations.h"
#include "core/theme/app_theme.h"

#include <QString>

namespace verdane {

// "经典-亮" / "經典-亮" / "Classic – Light", ...
QString themePresetName(const AppLocalizations& texts, AppThemePreset preset);
QString themePresetDescription(const AppLocalizations& texts, AppThemePreset preset);

}  // namespace verdane
