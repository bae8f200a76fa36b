#pragma once
// What the read-aloud views do with the pack store and the engine, so that
// they reach neither directly.
#include "core/di/provider.h"
#include "features/read_aloud/domain/read_aloud_voice_info.h"

#include <QCoroTask>
#include <QList>

#include <exception>
#include <optional>

namespace verdane {

// One pack as the settings page shows it.
struct VoicePackCard {
    QString id;
    QString sourceUrl;
    QString licenseUrl;
    QString voicePrefix;
    // False when this build pins no download for the pack or its runtime.
    bool downloadable = false;
};

// The pack store's progress, as the settings page draws it.
struct VoicePackProgress {
    bool busy = false;
    std::optional<QString> activePackId;
    bool installing = false;
    bool preparingRuntime = false;
    double progress = 0;
};

QList<VoicePackCard> voicePackCards(ProviderContainer& container);
VoicePackProgress voicePackProgress(ProviderContainer& container);
// Calls `changed` whenever the pack store's state changes.
ProviderSubscription listenVoicePackProgress(ProviderContainer& container, std::function<void()> changed);

// The pack and its runtime installed; fails as the store does.
QCoro::Task<> downloadVoicePack(ProviderContainer& container, QString packId);
void cancelVoicePackDownload(ProviderContainer& container);
// Releases the downloaded voices first, then deletes the pack.
QCoro::Task<> removeVoicePack(ProviderContainer& container, QString packId);
// Loads a downloaded voice ahead of its first reading; failures are ignored.
QCoro::Task<> preloadReadAloudVoice(ProviderContainer& container, ReadAloudVoiceInfo voice);
// Cancels a pack download and stops any reading (before read-aloud is switched off).
QCoro::Task<> stopReadAloudForDisable(ProviderContainer& container);
// Whether `error` is a cancelled transfer (shown as nothing).
bool isCancelledDownload(const std::exception_ptr& error);

}  // namespace verdane
