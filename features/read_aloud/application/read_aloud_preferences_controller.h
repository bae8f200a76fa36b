#pragma once
// Holds the read-aloud preferences and saves every change through the save
// action given at creation; one change at a time.
#include "core/di/state_notifier.h"
#include "features/read_aloud/domain/read_aloud_preferences.h"

#include <QCoroTask>

#include <functional>

namespace verdane {

class ReadAloudPreferencesController : public StateNotifier<ReadAloudPreferences> {
public:
    using SaveAction = std::function<QCoro::Task<>(ReadAloudPreferences)>;

    ReadAloudPreferencesController(ReadAloudPreferences initial, SaveAction save);

    struct Update {
        std::optional<bool> automatic;
        bool clearSelection = false;
        std::optional<bool> offlineEnabled;
        std::optional<QString> selectedVoiceId;
        std::optional<double> speed;
        std::optional<ReadAloudVoice> voice;
    };
    // False when a change is being saved already, or when saving failed (the
    // previous value is back). Turning offline voices off forgets a downloaded voice.
    QCoro::Task<bool> update(Update change);

private:
    SaveAction save_;
};

}  // namespace verdane
