/*
 * Sends speech to one of two engines through current_, a plain pointer to an engine that system_
 * or downloaded_ owns. Selecting a voice sets it, and until then speak is refused. The downloaded
 * engine is made at the first selection of one of its voices and stays until it is released, which
 * also clears current_ if it pointed there. Permission for downloaded voices is not stored but
 * asked through allowed_ when speaking, selecting or listing.
 */
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"

#include "core/platform/settled.h"
#include "features/read_aloud/domain/speech_error.h"
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"

namespace verdane {

SelectableReadAloudEngine::SelectableReadAloudEngine(std::shared_ptr<SystemReadAloudEngine> system,
                                                     std::shared_ptr<VoicePackStore> packs,
                                                     std::function<bool()> downloadedVoicesAllowed,
                                                     DownloadedVoiceEngineFactory makeDownloaded)
    : system_(std::move(system)),
      packs_(std::move(packs)),
      allowed_(std::move(downloadedVoicesAllowed)),
      makeDownloaded_(std::move(makeDownloaded)) {}

// Not a coroutine itself, so the refusal is thrown at the call and not when the task is awaited. A
// downloaded voice selected earlier is refused once allowed_ turns false.
QCoro::Task<> SelectableReadAloudEngine::speak(QString text) {
    if (!current_ || (current_ == downloaded_.get() && !allowed_())) {
        throw SpeechError(speech_error_codes::voiceUnavailable);
    }
    return current_->speak(std::move(text));
}

void SelectableReadAloudEngine::setSpeed(double speed) {
    speed_ = speed;
    if (downloaded_) {
        downloaded_->setSpeed(speed);
    }
    system_->setSpeed(speed);
}

QCoro::Task<> SelectableReadAloudEngine::selectVoice(ReadAloudVoiceInfo voice) {
    if (voice.downloaded()) {
        if (!allowed_() || !makeDownloaded_) {
            throw SpeechError(speech_error_codes::voiceUnavailable);
        }
        if (!downloaded_) {
            downloaded_ = makeDownloaded_();
        }
        current_ = downloaded_.get();
        // A newly made engine has missed earlier setSpeed calls, so the stored speed is handed
        // over before the voice is selected.
        downloaded_->setSpeed(speed_);
    } else {
        current_ = system_.get();
    }
    // Kept alive through the wait: a release may forget it meanwhile.
    const std::shared_ptr<ReadAloudEngine> engine =
        current_ == system_.get() ? std::shared_ptr<ReadAloudEngine>(system_) : std::shared_ptr<ReadAloudEngine>(downloaded_);
    auto selecting = engine->selectVoice(std::move(voice));
    co_await std::move(selecting);
}

QCoro::Task<ReadAloudVoiceList> SelectableReadAloudEngine::voices() {
    // Copies held by the coroutine, so that nothing after a wait reads this object's members.
    const auto system = system_;
    const auto packs = packs_;
    const auto allowed = allowed_;
    ReadAloudVoiceList voices;
    try {
        auto listing = system->voices();
        voices = co_await std::move(listing);
    } catch (...) {
        // A failing system listing counts as empty, so the downloaded voices can still be offered.
        voices.clear();
    }
    if (allowed() && packs) {
        auto checking = packs->installedPackIds();
        const QSet<QString> installed = co_await std::move(checking);
        if (installed.contains(voice_pack_ids::melo)) {
            voices.append(downloaded_voices::mandarin());
        }
        if (installed.contains(voice_pack_ids::kokoro)) {
            voices.append(downloaded_voices::english());
        }
        if (installed.contains(voice_pack_ids::canto)) {
            voices.append(downloaded_voices::cantonese());
        }
    }
    // Asked again because the permission may have been withdrawn during the waits above.
    if (!allowed()) {
        voices.removeIf([](const ReadAloudVoiceInfo& voice) { return voice.downloaded(); });
    }
    co_return voices;
}

QCoro::Task<> SelectableReadAloudEngine::stop() {
    // Both at once; ends when both have ended.
    auto systemStopping = settled(system_->stop());
    std::optional<QCoro::Task<Settled<void>>> downloadedStopping;
    if (downloaded_) {
        downloadedStopping.emplace(settled(downloaded_->stop()));
    }
    const Settled<void> systemStopped = co_await std::move(systemStopping);
    if (downloadedStopping) {
        const Settled<void> downloadedStopped = co_await std::move(*downloadedStopping);
        // If both engines failed, this error is thrown and the system engine's is dropped.
        if (downloadedStopped.error) {
            std::rethrow_exception(downloadedStopped.error);
        }
    }
    if (systemStopped.error) {
        std::rethrow_exception(systemStopped.error);
    }
}

QCoro::Task<> SelectableReadAloudEngine::dispose() {
    const auto system = system_;
    auto stopping = system->stop();
    // A failed stop is swallowed so that the downloaded engine is still released.
    try {
        co_await std::move(stopping);
    } catch (...) {
    }
    auto releasing = releaseDownloadedVoices();
    co_await std::move(releasing);
}

QCoro::Task<> SelectableReadAloudEngine::releaseDownloadedVoices() {
    // Taken out before the wait, so a second release finds nothing to do and a selection made
    // meanwhile creates a fresh engine. The local pointer keeps the old one alive until its
    // disposal ends.
    auto engine = std::exchange(downloaded_, nullptr);
    if (!engine) {
        co_return;
    }
    if (current_ == engine.get()) {
        current_ = nullptr;
    }
    auto disposing = engine->dispose();
    co_await std::move(disposing);
}

}  // namespace verdane
