/*
 * Shows a change at once and saves it afterwards: the state first becomes the new preferences
 * marked as saving, then either the same preferences without the mark or the previous ones. The
 * mark also serves as the lock that turns away a second change.
 */
#include "features/read_aloud/application/read_aloud_preferences_controller.h"

#include "core/platform/logging.h"
#include "features/read_aloud/domain/read_aloud_voice_info.h"

namespace verdane {

ReadAloudPreferencesController::ReadAloudPreferencesController(ReadAloudPreferences initial, SaveAction save)
    : StateNotifier(std::move(initial)), save_(std::move(save)) {}

QCoro::Task<bool> ReadAloudPreferencesController::update(Update change) {
    const ReadAloudPreferences before = state();
    if (before.saving) {
        co_return false;
    }
    // An unset `offlineEnabled` does not equal false, so only an explicit switch-off counts. An id
    // without the system prefix is taken for a downloaded voice.
    const bool forgetDownloaded = change.offlineEnabled == false && before.selectedVoiceId &&
                                  !before.selectedVoiceId->startsWith(QLatin1String(systemVoiceKeyPrefix));
    const ReadAloudPreferences next = before.copyWith({.automatic = change.automatic,
                                                       .clearSelection = change.clearSelection || forgetDownloaded,
                                                       .offlineEnabled = change.offlineEnabled,
                                                       .selectedVoiceId = change.selectedVoiceId,
                                                       .speed = change.speed,
                                                       .voice = change.voice});
    setState(next.copyWith({.saving = true}));
    const auto self = guardOf(this);
    const SaveAction save = save_;
    try {
        // `next` was copied while `saving` was false, so the mark is not handed to the save
        // action, and setting `next` at the end releases the lock.
        auto saving = save(next);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        qCDebug(lcFeatures).noquote() << "Unable to save the read-aloud preferences:" << error.what();
        if (self) {
            self->setState(before);
        }
        co_return false;
    }
    if (self) {
        self->setState(next);
    }
    co_return true;
}

}  // namespace verdane
