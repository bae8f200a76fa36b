#pragma once
// Where synthesised samples go: the sound device, or a capture in tests.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace verdane {

// Signed 16-bit mono samples at `sampleRate`.
struct SpeechPcm {
    QByteArray samples;
    int sampleRate = 22050;
};

class SpeechAudioOutput {
public:
    virtual ~SpeechAudioOutput() = default;
    // Plays `pcm`; `started` when sound begins, then `ended` once: with no
    // error when the samples have drained, with a message when playing failed.
    virtual void play(SpeechPcm pcm, std::function<void()> started, std::function<void(QString error)> ended) = 0;
    // Ends the playing at once; `ended` runs with no error.
    virtual void stop() = 0;
};

// The default sound device through Qt Multimedia.
std::shared_ptr<SpeechAudioOutput> makeDeviceSpeechAudioOutput();

}  // namespace verdane
