#pragma once
// Text size and weight preferences, saved as one JSON document under
// "app_text_preferences_v1" and applied to every page through the media data.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/theme/app_media_data.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace verdane {

inline constexpr const char* appTextPreferencesKey = "app_text_preferences_v1";

enum class AppTextWeight { system, regular, bold };

struct AppTextPreferences {
    bool followSystem = true;
    double scale = 1.0;
    AppTextWeight weight = AppTextWeight::system;
    bool saving = false;

    // Not finite: 1.0; else clamped to 0.9..1.8 and rounded to one decimal.
    static double normalizeScale(double value);
    // An omitted `saving` becomes false; the scale is always normalised.
    AppTextPreferences copyWith(std::optional<bool> followSystem = {}, std::optional<double> scale = {},
                                std::optional<AppTextWeight> weight = {}, std::optional<bool> saving = {}) const;
    QString encode() const;
    // Member by member, falling back to the defaults; never fails.
    static AppTextPreferences fromStored(const std::optional<QString>& text);
    AppMediaData applyTo(const AppMediaData& media) const;

    bool operator==(const AppTextPreferences&) const = default;
};

class AppTextPreferencesController : public StateNotifier<AppTextPreferences> {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(QString encoded)>;
    AppTextPreferencesController(AppTextPreferences initial, Save save)
        : StateNotifier(initial), save_(std::move(save)) {}

    // Refused (false) while a save runs; false with the previous preferences
    // restored when the save fails.
    QCoro::Task<bool> update(std::optional<bool> followSystem = {}, std::optional<double> scale = {},
                             std::optional<AppTextWeight> weight = {});

private:
    Save save_;
};

extern const Provider<AppTextPreferences> initialAppTextPreferencesProvider;
extern const Provider<AppTextPreferencesController> appTextPreferencesProvider;

// Republishes the surrounding media data with the preferences applied on a
// root widget, and again on every change of the preferences.
class AppTextPreferencesScope : public QObject {
    Q_OBJECT
public:
    AppTextPreferencesScope(QWidget* root, ProviderContainer& container, AppMediaData surrounding);
    void setSurrounding(const AppMediaData& surrounding);
    // When set, the republished media data says animations are disabled.
    void setAnimationsDisabled(bool disabled);

private:
    void publish();

    QWidget* root_ = nullptr;
    std::shared_ptr<AppTextPreferencesController> controller_;
    AppMediaData surrounding_;
    bool animationsDisabled_ = false;
};

}  // namespace verdane
