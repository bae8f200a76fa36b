#pragma once
// The one engine the app reads with: routes every call to the system engine
// or to the downloaded-voice engine, by the voice selected last, and lists
// the voices of both.
#include "features/read_aloud/domain/read_aloud_engine.h"

#include <functional>
#include <memory>

namespace verdane {

class SystemReadAloudEngine;
class VoicePackStore;

// An engine over downloaded voices, which holds a worker until disposed.
class DownloadedVoiceEngine : public ReadAloudEngine {
public:
    virtual QCoro::Task<> dispose() = 0;
};

using DownloadedVoiceEngineFactory = std::function<std::shared_ptr<DownloadedVoiceEngine>()>;

class SelectableReadAloudEngine : public ReadAloudEngine {
public:
    SelectableReadAloudEngine(std::shared_ptr<SystemReadAloudEngine> system, std::shared_ptr<VoicePackStore> packs,
                              std::function<bool()> downloadedVoicesAllowed, DownloadedVoiceEngineFactory makeDownloaded);

    QCoro::Task<> speak(QString text) override;
    void setSpeed(double speed) override;
    QCoro::Task<> selectVoice(ReadAloudVoiceInfo voice) override;
    QCoro::Task<ReadAloudVoiceList> voices() override;
    QCoro::Task<> stop() override;

    // Stops the system engine, then disposes the downloaded engine.
    QCoro::Task<> dispose();
    // Disposes the downloaded engine and forgets it.
    QCoro::Task<> releaseDownloadedVoices();
    bool hasDownloadedEngine() const { return downloaded_ != nullptr; }

private:
    std::shared_ptr<SystemReadAloudEngine> system_;
    std::shared_ptr<VoicePackStore> packs_;
    std::function<bool()> allowed_;
    DownloadedVoiceEngineFactory makeDownloaded_;
    std::shared_ptr<DownloadedVoiceEngine> downloaded_;
    ReadAloudEngine* current_ = nullptr;
    double speed_ = 1.0;
};

}  // namespace verdane
