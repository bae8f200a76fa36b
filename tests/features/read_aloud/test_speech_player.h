#pragma once
// A player of speech files for the tests: it keeps what it was asked to play
// and ends a playback when the test says so, in place of the sound device.
#include "features/read_aloud/infrastructure/speech_file_player.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace verdane::test {

class TestSpeechPlayer : public SpeechFilePlayer {
public:
    void setCompletionListener(Completion listener) override { listener_ = std::move(listener); }
    void setPlaybackRate(double rate) override { rates << rate; }
    void play(const QString& wavePath) override {
        played << wavePath;
        // The file exists while it plays.
        playedBytes << (QFile::exists(wavePath) ? QFileInfo(wavePath).size() : -1);
        playing = true;
    }
    void stop() override {
        playing = false;
        ++stops;
    }
    // Ends the current playback as the device would.
    void finish(std::optional<QString> error = std::nullopt) {
        playing = false;
        if (const auto listener = listener_) {
            listener(std::move(error));
        }
    }

    QStringList played;
    QList<qint64> playedBytes;
    QList<double> rates;
    bool playing = false;
    int stops = 0;

private:
    Completion listener_;
};

}  // namespace verdane::test
