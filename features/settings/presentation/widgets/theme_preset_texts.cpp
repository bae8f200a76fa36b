/*
 * Chooses the wording for a preset by handing its Simplified Chinese, Traditional Chinese and
 * English texts to AppLocalizations::pick. Neither function keeps any state, so a widget has to
 * ask again after a change of language.
 */
#include "features/settings/presentation/widgets/theme_preset_texts.h"

namespace verdane {
namespace {

// Converts the UTF-8 literals to QString. The three texts have the same type, so a swapped order
// would compile and show the wrong language.
QString pick(const AppLocalizations& texts, const char* simplified, const char* traditional, const char* english) {
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english));
}

}  // namespace
}  // namespace verdane

namespace verdane {

// The switch has no default, so a compiler can warn when a new preset lacks its case. The null
// string after it is reached only by a value without a case.
QString themePresetName(const AppLocalizations& texts, AppThemePreset preset) {
    switch (preset) {
        case AppThemePreset::classicLight:
            return pick(texts, "经典-亮", "經典-亮", "Classic – Light");
        case AppThemePreset::classicDark:
            return pick(texts, "经典-暗", "經典-暗", "Classic – Dark");
        case AppThemePreset::liquidGlassLight:
            // The liquidGlass presets are called frosted glass towards the user. Their Chinese
            // names are written the same in both scripts, so the repeated text is intended.
            return pick(texts, "磨砂玻璃-亮", "磨砂玻璃-亮", "Frosted Glass – Light");
        case AppThemePreset::liquidGlassDark:
            return pick(texts, "磨砂玻璃-暗", "磨砂玻璃-暗", "Frosted Glass – Dark");
    }
    return {};
}

// Follows the cases of themePresetName: a new preset needs one in both, or it would appear with a
// name and an empty description.
QString themePresetDescription(const AppLocalizations& texts, AppThemePreset preset) {
    switch (preset) {
        case AppThemePreset::classicLight:
            return pick(texts, "明亮纯色界面，卡片边界清晰，信息层级简洁直接",
                                 "明亮純色介面，卡片邊界清晰，資訊層級簡潔直接",
                                 "A bright solid interface with crisp card boundaries and straightforward hierarchy");
        case AppThemePreset::classicDark:
            return pick(texts, "深色纯色界面，降低夜间眩光，卡片与文字对比清晰",
                                 "深色純色介面，降低夜間眩光，卡片與文字對比清晰",
                                 "A solid dark interface with reduced nighttime glare and clear text contrast");
        case AppThemePreset::liquidGlassLight:
            return pick(texts, "浅色半透明磨砂材质，搭配柔和高光与悬浮导航",
                                 "淺色半透明磨砂材質，搭配柔和高光與懸浮導覽",
                                 "Light frosted glass with translucent surfaces and floating navigation");
        case AppThemePreset::liquidGlassDark:
            return pick(texts, "深色半透明磨砂材质，搭配柔和高光与悬浮导航",
                                 "深色半透明磨砂材質，搭配柔和高光與懸浮導覽",
                                 "Dark frosted glass with translucent surfaces and floating navigation");
    }
    return {};
}

}  // namespace verdane
