/*
 * Plays one local audio file at a time through Qt Multimedia and turns the player's status and
 * error signals into calls of the current completion listener, with no value for a file played to
 * its end and a message for a failure.
 */
#include "features/read_aloud/infrastructure/speech_file_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace verdane {
namespace {

class MediaSpeechFilePlayer : public SpeechFilePlayer {
public:
    MediaSpeechFilePlayer() {
        player_.setAudioOutput(&output_);
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) {
                notify(std::nullopt);
            } else if (status == QMediaPlayer::InvalidMedia) {
                notify(player_.errorString());
            }
        });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred,
                         [this](QMediaPlayer::Error, const QString& message) { notify(message); });
    }
    // The lambdas capture this, and listener_ is destroyed before player_, so they are cut off
    // first; a signal sent during teardown would otherwise reach a dead listener.
    ~MediaSpeechFilePlayer() override { QObject::disconnect(&player_, nullptr, nullptr, nullptr); }

    void setCompletionListener(Completion listener) override { listener_ = std::move(listener); }
    void setPlaybackRate(double rate) override { player_.setPlaybackRate(rate); }
    void play(const QString& wavePath) override {
        player_.setSource(QUrl::fromLocalFile(wavePath));
        player_.play();
    }
    void stop() override { player_.stop(); }

private:
    // Calls a copy, so that a listener may replace or clear listener_ while it runs without
    // destroying itself.
    void notify(std::optional<QString> error) {
        if (const auto listener = listener_) {
            listener(std::move(error));
        }
    }

    QMediaPlayer player_;
    QAudioOutput output_;
    Completion listener_;
};

}  // namespace

std::shared_ptr<SpeechFilePlayer> makeMediaSpeechFilePlayer() { return std::make_shared<MediaSpeechFilePlayer>(); }

}  // namespace verdane
