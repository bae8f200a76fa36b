/*
 * Switches the elegant-motion setting optimistically: the controller shows the new value at once,
 * writes it through the preferences object to the key-value store, and puts the old value back if
 * the write throws. The providers chain store, preferences and controller together, and the
 * controller starts from the value of the initial provider.
 */
#include "core/theme/app_motion_controller.h"
#include "core/di/guard.h"

namespace verdane {

QCoro::Task<> AppElegantMotionPreferences::saveEnabled(bool value) {
    auto saving = store_->set(QString::fromLatin1(appElegantMotionKey), value);
    co_await std::move(saving);
}

QCoro::Task<bool> AppElegantMotionController::setEnabled(bool value) {
    if (state().isSaving || state().enabled == value) {
        co_return true;
    }
    const bool previous = state().enabled;
    // The controller can be destroyed while the write is awaited, so its state is touched
    // afterwards only if the guard still holds. The local copy of the preferences pointer keeps
    // that object alive until the write ends.
    const auto self = guardOf(this);
    auto preferences = preferences_;
    setState({value, true});
    bool saved = true;
    try {
        auto saving = preferences->saveEnabled(value);
        co_await std::move(saving);
    } catch (...) {
        saved = false;
    }
    if (self) {
        self->setState({saved ? value : previous, false});
    }
    co_return saved;
}

const Provider<bool> initialAppElegantMotionProvider{"initialAppElegantMotionProvider",
                                                     [](Ref&) { return std::make_shared<bool>(true); }};

const Provider<AppElegantMotionPreferences> appElegantMotionPreferencesProvider{
    "appElegantMotionPreferencesProvider",
    [](Ref& ref) { return std::make_shared<AppElegantMotionPreferences>(ref.read(appPreferenceStoreProvider)); }};

const Provider<AppElegantMotionController> appElegantMotionProvider{
    "appElegantMotionProvider", [](Ref& ref) {
        auto preferences = ref.read(appElegantMotionPreferencesProvider);
        return std::make_shared<AppElegantMotionController>(*ref.watch(initialAppElegantMotionProvider),
                                                            std::move(preferences));
    }};

}  // namespace verdane
