#include "core/theme/app_motion_controller.h"

#include <QPointer>

namespace verdane {

QCoro::Task<> AppElegantMotionPreferences::saveEnabled(bool value) {
    co_await store_->set(QString::fromLatin1(appElegantMotionKey), value);
}

QCoro::Task<bool> AppElegantMotionController::setEnabled(bool value) {
    if (state().isSaving || state().enabled == value) {
        co_return true;
    }
    const bool previous = state().enabled;
    QPointer<AppElegantMotionController> self(this);
    auto preferences = preferences_;
    setState({value, true});
    bool saved = true;
    try {
        co_await preferences->saveEnabled(value);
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
