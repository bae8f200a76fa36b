/*
 * Thin calls that look up the pack store, the engine or the controller in the container each time
 * and keep no state of their own. The coroutines take what they need from the container before
 * their first wait and do not touch it afterwards.
 */
#include "features/read_aloud/application/read_aloud_settings_actions.h"

#include "features/read_aloud/application/read_aloud_providers.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/speech_download.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"

namespace verdane {

QList<VoicePackCard> voicePackCards(ProviderContainer& container) {
    QList<VoicePackCard> cards;
    const auto store = container.read(voicePackStoreProvider);
    for (const VoicePackDefinition& pack : store->packs()) {
        // A pack counts as downloadable only when the store reports no missing pin for it; one
        // missing pin is enough to make it false.
        cards.append({pack.id, pack.sourceUrl, pack.licenseUrl, pack.voicePrefix(), store->missingPins(pack).isEmpty()});
    }
    return cards;
}

VoicePackProgress voicePackProgress(ProviderContainer& container) {
    // The fields are copied out, so the result is a snapshot: a view has to call this again each
    // time listenVoicePackProgress reports a change.
    const VoicePackStoreState& state = container.read(voicePackStoreProvider)->state();
    return {state.busy, state.activePackId, state.installing, state.preparingRuntime, state.progress};
}

ProviderSubscription listenVoicePackProgress(ProviderContainer& container, std::function<void()> changed) {
    return container.listen(voicePackStoreProvider, std::move(changed));
}

QCoro::Task<> downloadVoicePack(ProviderContainer& container, QString packId) {
    const auto store = container.read(voicePackStoreProvider);
    const VoicePackDefinition* pack = store->pack(packId);
    // An unknown id ends the task normally, so to the caller it looks the same as a finished
    // download.
    if (!pack) {
        co_return;
    }
    auto downloading = store->download(*pack);
    co_await std::move(downloading);
}

void cancelVoicePackDownload(ProviderContainer& container) { container.read(voicePackStoreProvider)->cancel(); }

QCoro::Task<> removeVoicePack(ProviderContainer& container, QString packId) {
    const auto store = container.read(voicePackStoreProvider);
    const auto engine = container.read(readAloudEngineProvider);
    const VoicePackDefinition* found = store->pack(packId);
    if (!found) {
        co_return;
    }
    // Copied by value, because the pointer leads into the store and would otherwise have to stay
    // valid across the wait below.
    const VoicePackDefinition pack = *found;
    // The release has to end before the deletion starts. If it fails, the exception leaves from
    // here and the pack is not removed.
    auto releasing = engine->releaseDownloadedVoices();
    co_await std::move(releasing);
    auto removing = store->remove(pack);
    co_await std::move(removing);
}

QCoro::Task<> preloadReadAloudVoice(ProviderContainer& container, ReadAloudVoiceInfo voice) {
    const auto engine = container.read(readAloudEngineProvider);
    try {
        auto selecting = engine->selectVoice(std::move(voice));
        co_await std::move(selecting);
    } catch (...) {
        // Loaded again before the first reading.
    }
}

QCoro::Task<> stopReadAloudForDisable(ProviderContainer& container) {
    // Cancelled before the wait, so the download ends even when stopping the reading takes long or
    // fails.
    container.read(voicePackStoreProvider)->cancel();
    const auto controller = container.read(readAloudControllerProvider);
    auto stopping = controller->stop();
    co_await std::move(stopping);
}

bool isCancelledDownload(const std::exception_ptr& error) { return isDownloadCancellation(error); }

}  // namespace verdane
