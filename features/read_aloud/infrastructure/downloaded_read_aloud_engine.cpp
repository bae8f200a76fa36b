/*
 * Reads text aloud with the voices of downloaded packs. `selectVoice` checks the pack and stores
 * the speaker, model folder and pack id that `speak` depends on. `speak` makes the temporary
 * folder, leaves rendering and playing to `speakPieces`, and cleans up whatever the outcome. Each
 * `speak` and each stop raises `generation_`, and code that resumes after a wait compares it with
 * its own number to learn whether it has been overtaken. An idle timer, cancelled at each new use,
 * lets the worker and the player go.
 */
#include "features/read_aloud/infrastructure/downloaded_read_aloud_engine.h"

#include "core/error/platform_errors.h"
#include "core/platform/settled.h"
#include "features/read_aloud/domain/downloaded_speech_chunks.h"
#include "features/read_aloud/domain/speech_error.h"
#include "features/read_aloud/infrastructure/limited_call.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"
#include "features/read_aloud/infrastructure/voice_worker_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// A key with neither prefix counts as Kokoro, so the answer alone does not show that the voice
// exists; `selectVoice` checks the key separately.
const QString& packOfVoice(const QString& id) {
    if (id.startsWith(QLatin1String("melo:"))) {
        return voice_pack_ids::melo;
    }
    return id.startsWith(QLatin1String("canto:")) ? voice_pack_ids::canto : voice_pack_ids::kokoro;
}

bool isDownloadedVoiceKey(const QString& key) {
    ReadAloudVoiceList known = downloaded_voices::english();
    known << downloaded_voices::mandarin() << downloaded_voices::cantonese();
    return std::any_of(known.begin(), known.end(), [&](const ReadAloudVoiceInfo& voice) { return voice.key() == key; });
}

// Holds the worker by value, so that it lives until the closing is over. Failures are dropped
// because the worker is being given up anyway.
QCoro::Task<> closeQuietly(std::shared_ptr<VoiceWorkerClient> worker) {
    try {
        auto closing = worker->close();
        co_await std::move(closing);
    } catch (...) {
    }
}

}  // namespace

DownloadedVoiceEngineFactory downloadedVoiceEngineFactory(std::shared_ptr<VoicePackStore> packs,
                                                          std::shared_ptr<OneShotTimers> timers,
                                                          SpeechFilePlayerFactory makePlayer) {
    // Engines made here share the pack store and the timers, but each starts a worker of its own.
    return [packs, timers, makePlayer] {
        return std::make_shared<DownloadedReadAloudEngine>(
            packs, timers, [] { return std::make_shared<VoiceWorkerClient>(); }, makePlayer);
    };
}

DownloadedReadAloudEngine::DownloadedReadAloudEngine(std::shared_ptr<VoicePackStore> packs,
                                                     std::shared_ptr<OneShotTimers> timers,
                                                     VoiceWorkerFactory makeWorker, SpeechFilePlayerFactory makePlayer)
    : packs_(std::move(packs)),
      timers_(std::move(timers)),
      makeWorker_(std::move(makeWorker)),
      makePlayer_(std::move(makePlayer)),
      packId_(voice_pack_ids::kokoro) {}

// The played length, rounded up, plus the allowance: 6000 ms at factor 1.5 gives 4000 + 15000 =
// 19000 ms. The factor must be above zero.
std::chrono::milliseconds DownloadedReadAloudEngine::playbackLimit(qint64 durationMs, double factor) {
    return std::chrono::milliseconds(qint64(std::ceil(double(durationMs) / factor))) + playbackAllowance;
}

// Limits the speed on use, not when it is set: a stored 3.0 counts as 1.75 and 0.5 as 0.75.
double DownloadedReadAloudEngine::clampedSpeed() const { return std::clamp(speed_, 0.75, 1.75); }

std::shared_ptr<VoiceWorkerClient> DownloadedReadAloudEngine::worker() {
    // A worker that ended is spent: the next use starts a new one.
    if (!worker_ || worker_->spent()) {
        worker_ = makeWorker_();
    }
    return worker_;
}

void DownloadedReadAloudEngine::cancelIdleRelease() { idle_.reset(); }

void DownloadedReadAloudEngine::scheduleIdleRelease() {
    cancelIdleRelease();
    if (disposed_) {
        return;
    }
    // Weak, so that a waiting timer does not keep an unused engine alive.
    const std::weak_ptr<DownloadedReadAloudEngine> weak = weak_from_this();
    idle_ = timers_->start(idleRelease, [weak] {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        // Emptied before the closing starts, so that a use in the meantime gets a new worker. The
        // timer callback cannot wait, so `tasks_` carries the closing on.
        if (auto worker = std::exchange(self->worker_, nullptr)) {
            self->tasks_.start(closeQuietly(std::move(worker)));
        }
        self->player_.reset();
    });
}

void DownloadedReadAloudEngine::writeCancelMarker(const QString& marker) const {
    QFile file(marker);
    // The word has nine bytes; a smaller count means that it was not written whole.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("cancelled") == 9) {
        return;
    }
    // The reading has cleaned up already.
    if (!QFileInfo::exists(QFileInfo(marker).absolutePath())) {
        return;
    }
    throw FormatException(QStringLiteral("Cannot write ") + marker + QStringLiteral(": ") + file.errorString());
}

// The stored voice changes only after all checks have passed, so a refused voice leaves the former
// one selected. A failure in `prepare` comes later and leaves the new voice selected.
QCoro::Task<> DownloadedReadAloudEngine::selectVoice(ReadAloudVoiceInfo voice) {
    if (disposed_) {
        throw StateError(QStringLiteral("Voice engine disposed"));
    }
    // Keeps the engine alive across the waits below, even if its owner lets go of it.
    const auto self = shared_from_this();
    cancelIdleRelease();
    const QString key = voice.key();
    const QString& packId = packOfVoice(key);
    const std::optional<int> speaker = downloadedVoiceSpeaker(key);
    const VoicePackDefinition* pack = packs_->pack(packId);
    std::optional<VoicePackInstallation> installation;
    if (pack) {
        auto checking = packs_->verifiedInstallation(*pack);
        installation = co_await std::move(checking);
    }
    // Checked again, since `dispose` may have run during the wait.
    if (disposed_) {
        throw StateError(QStringLiteral("Voice engine disposed"));
    }
    // Kokoro takes speakers 0 to 2 and the other packs only 0, so speaker 1 of a Cantonese voice
    // is refused.
    const int highest = packId == voice_pack_ids::kokoro ? 2 : 0;
    if (!voice.downloaded() || !isDownloadedVoiceKey(key) || !speaker || *speaker < 0 || *speaker > highest ||
        !installation) {
        throw SpeechError(speech_error_codes::voiceUnavailable);
    }
    speaker_ = speaker;
    modelFolder_ = installation->modelFolder;
    packId_ = packId;
    // Kept back until the idle release is scheduled, because a failed preparation may still have
    // left a worker behind.
    std::exception_ptr failure;
    try {
        auto preparing = worker()->prepare(installation->modelFolder, packId, *speaker, installation->runtimeFolder);
        co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    scheduleIdleRelease();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<ReadAloudVoiceList> DownloadedReadAloudEngine::voices() {
    const auto self = shared_from_this();
    auto checking = packs_->installedPackIds();
    const QSet<QString> installed = co_await std::move(checking);
    ReadAloudVoiceList voices;
    if (installed.contains(voice_pack_ids::kokoro)) {
        voices << downloaded_voices::english();
    }
    if (installed.contains(voice_pack_ids::melo)) {
        voices << downloaded_voices::mandarin();
    }
    if (installed.contains(voice_pack_ids::canto)) {
        voices << downloaded_voices::cantonese();
    }
    co_return voices;
}

void DownloadedReadAloudEngine::stopNow() {
    // Raised before the signal completes, so that a reading woken by it already sees that it has
    // been stopped.
    ++generation_;
    if (auto signal = std::exchange(stopSignal_, nullptr)) {
        signal->complete();
    }
    if (cancelMarker_) {
        writeCancelMarker(*cancelMarker_);
    }
    if (player_) {
        player_->stop();
    }
    scheduleIdleRelease();
}

QCoro::Task<> DownloadedReadAloudEngine::stop() {
    stopNow();
    co_return;
}

QCoro::Task<> DownloadedReadAloudEngine::dispose() {
    const auto self = shared_from_this();
    // Set before `stopNow`, whose call to `scheduleIdleRelease` then starts no new timer.
    disposed_ = true;
    cancelIdleRelease();
    // A marker that cannot be written must not keep the worker from being closed.
    try {
        stopNow();
    } catch (...) {
    }
    if (auto worker = std::exchange(worker_, nullptr)) {
        auto closing = closeQuietly(std::move(worker));
        co_await std::move(closing);
    }
    player_.reset();
}

// Needs a voice chosen by `selectVoice`. A stop counts as a normal end; failures are thrown only
// after the clean-up.
QCoro::Task<> DownloadedReadAloudEngine::speak(QString text) {
    if (disposed_ || !speaker_ || !modelFolder_) {
        throw SpeechError(speech_error_codes::voiceUnavailable);
    }
    const auto self = shared_from_this();
    cancelIdleRelease();
    const int generation = ++generation_;
    auto stopSignal = std::make_shared<OneShotSignal>();
    stopSignal_ = stopSignal;
    // Private to this user (0700) and removed when the reading ends.
    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/verdane-speech-XXXXXX"));
    if (!made.isValid()) {
        throw FormatException(QStringLiteral("Cannot make a speech folder: ") + made.errorString());
    }
    // The folder has to outlast a rendering that still writes into it, so it is removed by hand
    // below, where a failure can also be reported.
    made.setAutoRemove(false);
    const QString folder = made.path();
    const QString marker = folder + QStringLiteral("/cancel");
    cancelMarker_ = marker;
    auto outstanding = std::make_shared<Outstanding>();
    // `settled` hands the failure over as a value, so the clean-up runs on every outcome.
    auto reading = settled(speakPieces(std::move(text), generation, folder, marker, stopSignal, outstanding));
    const Settled<void> read = co_await std::move(reading);
    std::exception_ptr failure = read.error;
    if (player_) {
        player_->setCompletionListener({});
    }
    if (generation_ == generation) {
        // Ended by itself or by a failure, not by a stop.
        stopSignal_.reset();
        if (player_) {
            player_->stop();
        }
        scheduleIdleRelease();
    }
    // A stop has written the marker already. After a playback error or a timeout, this is what
    // tells the piece being rendered ahead to give up.
    try {
        writeCancelMarker(marker);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    // Removing the folder while a rendering still writes into it could fail or leave files behind.
    // Its result no longer matters, as nobody will play it.
    if (outstanding->rendering) {
        auto finishing = firstOf({outstanding->rendering});
        try {
            co_await std::move(finishing);
        } catch (...) {
        }
    }
    // The first failure is the one reported; a folder that cannot be deleted counts only when
    // nothing else went wrong.
    if (QFileInfo::exists(folder) && !QDir(folder).removeRecursively() && !failure) {
        failure = std::make_exception_ptr(FormatException(QStringLiteral("Cannot delete ") + folder));
    }
    // A newer `speak` may have stored its own marker meanwhile; clearing that one would keep a
    // stop from reaching its rendering.
    if (cancelMarker_ == marker) {
        cancelMarker_.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Stays at most one piece ahead. With three pieces, 0 is rendered first, 1 is rendered while 0
// plays, and 2 while 1 plays. Returns quietly when stopped and throws when a step fails.
QCoro::Task<> DownloadedReadAloudEngine::speakPieces(QString text, int generation, QString folder, QString marker,
                                                     std::shared_ptr<OneShotSignal> stopSignal,
                                                     std::shared_ptr<Outstanding> outstanding) {
    if (generation_ != generation) {
        co_return;
    }
    const QString packId = packId_;
    const QStringList pieces = downloadedSpeechChunks(text, packId == voice_pack_ids::canto);
    if (pieces.isEmpty()) {
        co_return;
    }
    const VoicePackDefinition* pack = packs_->pack(packId);
    std::optional<QString> runtime;
    if (pack) {
        auto finding = packs_->runtimePath(*pack);
        runtime = co_await std::move(finding);
    }
    if (!runtime) {
        throw SpeechError(speech_error_codes::voiceUnavailable);
    }
    const auto worker = this->worker();
    // Copied, so that a voice chosen during playback does not change the pieces still to be
    // rendered.
    const QString modelFolder = *modelFolder_;
    const int speaker = *speaker_;
    // Kokoro is rendered 15% faster than the chosen speed: 1.2 becomes 1.38.
    const double synthesisSpeed = clampedSpeed() * (packId == voice_pack_ids::kokoro ? 1.15 : 1.0);
    const auto wavePath = [&folder](qsizetype index) {
        return folder + QLatin1Char('/') + QString::number(index) + QStringLiteral(".wav");
    };
    // Call it only when no rendering is running, since it replaces the one in `outstanding`, which
    // `speak` waits for. The returned value is filled in when the rendering ends.
    const auto render = [&](qsizetype index) {
        auto duration = std::make_shared<std::optional<qint64>>();
        outstanding->rendering = signalOf(detail::storeResult<qint64>(
            duration, worker->generate(modelFolder, packId, speaker, pieces[index], wavePath(index), synthesisSpeed,
                                       marker, *runtime)));
        return duration;
    };
    auto duration = render(0);
    if (!player_) {
        player_ = makePlayer_();
    }
    const auto player = player_;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        // The stop signal is not waited for here: a stop reaches this wait through the marker,
        // which cuts the rendering short.
        auto rendered = firstOf({outstanding->rendering});
        co_await std::move(rendered);
        outstanding->rendering.reset();
        const qint64 milliseconds = duration->value_or(0);
        // A missing or zero length leaves nothing to play and ends the reading without an error.
        if (generation_ != generation || milliseconds < 1) {
            co_return;
        }
        std::shared_ptr<std::optional<qint64>> next;
        // The former rendering is over by now, so the worker is free to prepare the next piece
        // during playback.
        if (index + 1 < pieces.size()) {
            next = render(index + 1);
        }
        auto played = std::make_shared<OneShotSignal>();
        // Set before `play`, so that even an immediate end or error is noticed.
        player->setCompletionListener([played](std::optional<QString> error) {
            if (error) {
                played->fail(std::make_exception_ptr(SpeechError(speech_error_codes::speechFailed, *error)));
            } else {
                played->complete();
            }
        });
        // Read again for each piece, so a new speed reaches a Cantonese reading with its next
        // piece. The other packs have their speed rendered into the file.
        const double factor = packId == voice_pack_ids::canto ? clampedSpeed() : 1.0;
        player->setPlaybackRate(factor);
        player->play(wavePath(index));
        // Catches a stop that came in while `play` was running.
        if (generation_ != generation) {
            player->stop();
            co_return;
        }
        auto timeout = std::make_shared<OneShotSignal>();
        // Held in a local so that the timer lasts through the wait and goes with this piece.
        const auto timer = failAfter(*timers_, playbackLimit(milliseconds, factor), timeout);
        auto playing = firstOf({played, stopSignal, timeout});
        co_await std::move(playing);
        player->setCompletionListener({});
        if (generation_ != generation) {
            co_return;
        }
        // Null after the last piece, but then the loop ends before it is read.
        duration = next;
    }
}

}  // namespace verdane
