/*
 * Plays one block of 16-bit mono samples at a time on the default output device. `play` hands the
 * samples to a sink, whose state changes report the start and the end. Once a sink exists its
 * playback ends in `finish`, which empties `ended_` before calling it, so no ending is reported
 * twice.
 */
#include "features/read_aloud/infrastructure/speech_audio_output.h"

#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>

namespace verdane {
namespace {

class DeviceSpeechAudioOutput : public SpeechAudioOutput {
public:
    ~DeviceSpeechAudioOutput() override { stop(); }

    void play(SpeechPcm pcm, std::function<void()> started, std::function<void(QString)> ended) override {
        // Ends a playback still under way, so its `ended` runs with an empty error before the new
        // one is set up.
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            ended(QStringLiteral("No sound device"));
            return;
        }
        QAudioFormat format;
        format.setSampleRate(pcm.sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(pcm.samples);
        buffer_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        // Stored before `start`, because a state change during that call may already lead to
        // `finish`.
        ended_ = std::move(ended);
        QAudioSink* sink = sink_.get();
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink, started](QAudio::State state) {
            if (state == QAudio::ActiveState) {
                started();
            } else if (state == QAudio::IdleState) {
                finish({});
            } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
                finish(QStringLiteral("Sound device error %1").arg(int(sink->error())));
            }
        });
        sink->start(buffer_.get());
        if (sink->error() != QAudio::NoError) {
            finish(QStringLiteral("Sound device error %1").arg(int(sink->error())));
        }
    }

    void stop() override { finish({}); }

private:
    void finish(const QString& error) {
        // Taken out first, so that a callback which calls `play` or `stop` again finds nothing
        // left to report.
        auto ended = std::exchange(ended_, {});
        if (sink_) {
            // Without this, the state change caused by `stop` could come back into `finish`.
            sink_->disconnect();
            sink_->stop();
            // Released after the current signal has returned.
            sink_.release()->deleteLater();
        }
        // The sink reads from this buffer, so it goes only after the sink has stopped.
        buffer_.reset();
        if (ended) {
            ended(error);
        }
    }

    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QBuffer> buffer_;
    std::function<void(QString)> ended_;
};

}  // namespace

std::shared_ptr<SpeechAudioOutput> makeDeviceSpeechAudioOutput() { return std::make_shared<DeviceSpeechAudioOutput>(); }

}  // namespace verdane
