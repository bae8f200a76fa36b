#pragma once
// Plays the WAV files of a downloaded voice, one at a time.
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class SpeechFilePlayer {
public:
    // With no error when a file has played to its end, with a message when it could not be played.
    using Completion = std::function<void(std::optional<QString> error)>;

    virtual ~SpeechFilePlayer() = default;
    // Replaces the listener; an empty one stops listening.
    virtual void setCompletionListener(Completion listener) = 0;
    virtual void setPlaybackRate(double rate) = 0;
    virtual void play(const QString& wavePath) = 0;
    virtual void stop() = 0;
};

using SpeechFilePlayerFactory = std::function<std::shared_ptr<SpeechFilePlayer>()>;

// The default sound device through Qt Multimedia.
std::shared_ptr<SpeechFilePlayer> makeMediaSpeechFilePlayer();

}  // namespace verdane
