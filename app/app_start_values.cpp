/*
 * Gathers the stored appearance and language settings into one value and turns that value into
 * overrides for the container. read() fetches each setting through readOrNothing, so one
 * unreadable entry costs only itself and the rest still load. The read-aloud preferences are not
 * read here: the caller has to fill them in between read() and overrides().
 */
#include "app/app_start_values.h"

#include "core/localization/locale_providers.h"
#include "core/localization/localization_service.h"
#include "core/platform/logging.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_theme_controller.h"
#include "features/read_aloud/application/read_aloud_providers.h"

namespace verdane {
namespace {

// The reader must return an optional, since nullopt stands for a failed read just as for an absent
// value. Only exceptions derived from std::exception are absorbed; others reach the caller. The
// key serves the log message alone.
template <typename Read>
auto readOrNothing(Read read, const char* key) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception& error) {
        qCDebug(lcApp).noquote() << "Ignoring the stored value of" << key << ":" << error.what();
        return std::nullopt;
    }
}

}  // namespace

AppStartValues AppStartValues::read(const PreferencesStore& preferences, QSizeF screenSize) {
    AppStartValues values;
    // Language and country are read separately, so a failed country read still leaves the language
    // to resolve with.
    values.locale = LocalizationService::resolveInitialLocale(
        readOrNothing([&] { return preferences.getString(QStringLiteral("language_code")); }, "language_code"),
        readOrNothing([&] { return preferences.getString(QStringLiteral("country_code")); }, "country_code"));
    values.preset = appThemePresetFromStorageValue(readOrNothing(
        [&] { return preferences.getString(QString::fromLatin1(appThemePresetKey)); }, appThemePresetKey));
    // The default applies only to an absent or unreadable value; a stored false stays false.
    values.elegantMotion = readOrNothing([&] { return preferences.getBool(QString::fromLatin1(appElegantMotionKey)); },
                                         appElegantMotionKey)
                               .value_or(true);
    values.textPreferences = AppTextPreferences::fromStored(readOrNothing(
        [&] { return preferences.getString(QString::fromLatin1(appTextPreferencesKey)); }, appTextPreferencesKey));
    values.displaySettings = AppDisplaySettings::resolve(
        screenSize,
        readOrNothing([&] { return preferences.getString(AppDisplaySettings::storageKey); }, "display mode"));
    return values;
}

// Each provider gets its own copy, so changing this struct afterwards has no effect on overrides
// already made.
std::vector<ProviderOverride> AppStartValues::overrides() const {
    return {
        initialAppTextPreferencesProvider.overrideWithValue(std::make_shared<AppTextPreferences>(textPreferences)),
        initialReadAloudPreferencesProvider.overrideWithValue(
            std::make_shared<ReadAloudPreferences>(readAloudPreferences)),
        initialLocaleProvider.overrideWithValue(std::make_shared<AppLocale>(locale)),
        initialAppThemePresetProvider.overrideWithValue(std::make_shared<AppThemePreset>(preset)),
        initialAppElegantMotionProvider.overrideWithValue(std::make_shared<bool>(elegantMotion)),
        initialAppDisplaySettingsProvider.overrideWithValue(std::make_shared<AppDisplaySettings>(displaySettings)),
    };
}

}  // namespace verdane
