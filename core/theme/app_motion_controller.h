#pragma once
// The elegant-motion setting: on by default, saved under
// "app_elegant_motion_enabled".
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/theme/app_preference_store.h"

#include <QCoroTask>

namespace verdane {

inline constexpr const char* appElegantMotionKey = "app_elegant_motion_enabled";

struct AppElegantMotionState {
    bool enabled = true;
    bool isSaving = false;
    bool operator==(const AppElegantMotionState&) const = default;
};

class AppElegantMotionPreferences {
public:
    explicit AppElegantMotionPreferences(std::shared_ptr<AppPreferenceStore> store) : store_(std::move(store)) {}
    QCoro::Task<> saveEnabled(bool value);

private:
    std::shared_ptr<AppPreferenceStore> store_;
};

class AppElegantMotionController : public StateNotifier<AppElegantMotionState> {
    Q_OBJECT
public:
    AppElegantMotionController(bool enabled, std::shared_ptr<AppElegantMotionPreferences> preferences)
        : StateNotifier(AppElegantMotionState{enabled, false}), preferences_(std::move(preferences)) {}

    // True when nothing needed saving or the save succeeded; false (with the
    // previous value restored) when it failed.
    QCoro::Task<bool> setEnabled(bool value);

private:
    std::shared_ptr<AppElegantMotionPreferences> preferences_;
};

extern const Provider<bool> initialAppElegantMotionProvider;
extern const Provider<AppElegantMotionPreferences> appElegantMotionPreferencesProvider;
extern const Provider<AppElegantMotionController> appElegantMotionProvider;

}  // namespace verdane
