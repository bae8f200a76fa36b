#pragma once
// Speaks with the voices of the downloaded packs. Each text is cut into
// short pieces; the voice worker renders each piece into a WAV file of a
// private temporary folder while the piece before it plays. A cancel marker
// file in that folder lets a stop reach a rendering already running. The
// worker and the player are released 30 s after the last use.
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "features/read_aloud/domain/one_shot_signal.h"
#include "features/read_aloud/domain/voice_pack_definition.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/speech_file_player.h"

#include <chrono>
#include <functional>
#include <optional>

namespace verdane {

class VoicePackStore;
class VoiceWorkerClient;

using VoiceWorkerFactory = std::function<std::shared_ptr<VoiceWorkerClient>()>;

class DownloadedReadAloudEngine : public DownloadedVoiceEngine,
                                  public std::enable_shared_from_this<DownloadedReadAloudEngine> {
public:
    static constexpr std::chrono::milliseconds idleRelease{30000};
    static constexpr std::chrono::milliseconds playbackAllowance{15000};

    DownloadedReadAloudEngine(std::shared_ptr<VoicePackStore> packs, std::shared_ptr<OneShotTimers> timers,
                              VoiceWorkerFactory makeWorker, SpeechFilePlayerFactory makePlayer);

    QCoro::Task<> speak(QString text) override;
    void setSpeed(double speed) override { speed_ = speed; }
    QCoro::Task<> selectVoice(ReadAloudVoiceInfo voice) override;
    QCoro::Task<ReadAloudVoiceList> voices() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> dispose() override;

    // The longest wait for a piece of `durationMs` played at `factor`.
    static std::chrono::milliseconds playbackLimit(qint64 durationMs, double factor);
    bool holdsWorker() const { return worker_ != nullptr; }
    bool holdsPlayer() const { return player_ != nullptr; }

private:
    void stopNow();
    void scheduleIdleRelease();
    void cancelIdleRelease();
    std::shared_ptr<VoiceWorkerClient> worker();
    void writeCancelMarker(const QString& marker) const;
    double clampedSpeed() const;
    // The rendering still running for a reading, if any.
    struct Outstanding {
        std::shared_ptr<OneShotSignal> rendering;
    };
    QCoro::Task<> speakPieces(QString text, int generation, QString folder, QString marker,
                              std::shared_ptr<OneShotSignal> stopSignal, std::shared_ptr<Outstanding> outstanding);

    std::shared_ptr<VoicePackStore> packs_;
    std::shared_ptr<OneShotTimers> timers_;
    VoiceWorkerFactory makeWorker_;
    SpeechFilePlayerFactory makePlayer_;
    std::shared_ptr<SpeechFilePlayer> player_;
    std::shared_ptr<VoiceWorkerClient> worker_;
    std::unique_ptr<PendingTimer> idle_;
    std::optional<QString> modelFolder_;
    QString packId_;
    std::optional<int> speaker_;
    int generation_ = 0;
    std::shared_ptr<OneShotSignal> stopSignal_;
    std::optional<QString> cancelMarker_;
    bool disposed_ = false;
    double speed_ = 1.0;
    OwnedTasks tasks_;
};

// Makes engines that start the worker program beside the app.
DownloadedVoiceEngineFactory downloadedVoiceEngineFactory(std::shared_ptr<VoicePackStore> packs,
                                                          std::shared_ptr<OneShotTimers> timers,
                                                          SpeechFilePlayerFactory makePlayer);

}  // namespace verdane
