#pragma once
// The connection to the system speech service, as the system engine uses it.
#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

// The feature-list entry of a voice that is listed but cannot speak.
inline const QString speechVoiceNotInstalled = QStringLiteral("notInstalled");

class SpeechPlatformClient {
public:
    virtual ~SpeechPlatformClient() = default;
    // From now on `speak` ends only when its utterance has ended.
    virtual QCoro::Task<> awaitSpeakCompletion(bool on) = 0;
    // Called on this thread when an utterance starts, or fails with a message.
    virtual void setStartHandler(std::function<void()> handler) = 0;
    virtual void setErrorHandler(std::function<void(QString)> handler) = 0;
    // A list of maps with "locale", "name", "identifier" (optional), "features"
    // (tab-separated) and "network_required" ("1" when the voice needs the network).
    virtual QCoro::Task<QVariant> voices() = 0;
    // 0 when the voice was refused.
    virtual QCoro::Task<int> setVoice(QString name, QString locale, std::optional<QString> identifier) = 0;
    // 0.375 to 0.875; 0.5 is the voice's normal rate.
    virtual QCoro::Task<> setSpeechRate(double rate) = 0;
    // Ends when the utterance has ended; 0 when it failed.
    virtual QCoro::Task<int> speak(QString text) = 0;
    virtual QCoro::Task<> stop() = 0;
};

using SpeechPlatformClientFactory = std::function<std::shared_ptr<SpeechPlatformClient>()>;

}  // namespace verdane
