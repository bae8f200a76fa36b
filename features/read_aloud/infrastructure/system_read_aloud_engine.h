#pragma once
// Speaks with the voices of the system speech service. The platform client is
// made on first use; each call that can hang has its own time limit, and a
// stop or a newer utterance supersedes the one in progress.
#include "core/utils/one_shot_timers.h"
#include "features/read_aloud/domain/one_shot_signal.h"
#include "features/read_aloud/domain/read_aloud_engine.h"
#include "features/read_aloud/infrastructure/speech_platform_client.h"

#include <chrono>

namespace verdane {

// How long each call to the speech service may take.
struct SystemSpeechLimits {
    std::chrono::milliseconds call{15000};
    std::chrono::milliseconds start{15000};
    std::chrono::milliseconds utterance{180000};
    std::chrono::milliseconds stop{5000};
};

class SystemReadAloudEngine : public ReadAloudEngine {
public:
    using Limits = SystemSpeechLimits;

    SystemReadAloudEngine(SpeechPlatformClientFactory makeClient, std::shared_ptr<OneShotTimers> timers,
                          Limits limits = {});

    QCoro::Task<> speak(QString text) override;
    void setSpeed(double speed) override { speed_ = speed; }
    QCoro::Task<> selectVoice(ReadAloudVoiceInfo voice) override;
    QCoro::Task<ReadAloudVoiceList> voices() override;
    QCoro::Task<> stop() override;

    // Half the speed, within 0.375..0.875.
    static double speechRate(double speed);

private:
    QCoro::Task<std::shared_ptr<SpeechPlatformClient>> client();
    QCoro::Task<std::shared_ptr<SpeechPlatformClient>> create();
    // Fails with a time-out when `signal` has not settled within `limit`.
    QCoro::Task<> within(std::vector<std::shared_ptr<OneShotSignal>> signals, std::chrono::milliseconds limit);
    void dropSignals();

    SpeechPlatformClientFactory makeClient_;
    std::shared_ptr<OneShotTimers> timers_;
    Limits limits_;
    double speed_ = 1.0;
    std::shared_ptr<SpeechPlatformClient> client_;
    std::shared_ptr<OneShotSignal> creation_;
    bool speaking_ = false;
    int utterance_ = 0;
    std::shared_ptr<OneShotSignal> started_;
    std::shared_ptr<OneShotSignal> failed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace verdane
