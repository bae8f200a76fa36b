/*
 * Speaks through espeak-ng in two steps: the text becomes samples on the speech thread, then the
 * audio output plays them. Calls into the library are posted as jobs, and their results are queued
 * back to the application's thread, where the waiting coroutine goes on. `stop` can break off
 * either step by way of `generation_`, the abort flag and the output. `speak` answers 1 when it
 * finished or was stopped, and 0 after a failure, which the error handler hears first.
 */
#include "features/read_aloud/infrastructure/espeak_speech_client.h"

#include "core/network/snapshots/read_await.h"
#include "features/read_aloud/domain/speech_error.h"
#include "features/read_aloud/infrastructure/espeak_thread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <espeak-ng/speak_lib.h>

#include <cmath>

namespace verdane {
namespace {

// `work` on the speech thread, its result or error back on the calling thread.
// A stopped thread refuses the work with a speech failure.
template <typename T>
QCoro::Task<T> onSpeechThread(std::shared_ptr<EspeakThread> thread, std::function<T()> work) {
    // Shared by the job and the waiting coroutine, so it stays valid whichever of them ends first.
    auto completion = std::make_shared<detail::Completion<T>>();
    QPointer<QCoreApplication> app(QCoreApplication::instance());
    const bool posted = thread->post([work = std::move(work), completion, app] {
        std::optional<T> value;
        std::exception_ptr error;
        // An exception that left the job would end the process, so it is caught here and carried
        // back to the caller.
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        // Queued, so that `settle` runs in the application's event loop and not on the speech
        // thread. Once the application object has gone, the result is dropped.
        if (app) {
            QMetaObject::invokeMethod(
                app, [completion, value = std::move(value), error] { completion->settle(value, error); },
                Qt::QueuedConnection);
        }
    });
    if (!posted) {
        throw SpeechError(speech_error_codes::speechFailed, QStringLiteral("espeak-ng has been stopped"));
    }
    auto waiting = completion->wait();
    co_await waiting;
    co_return completion->take();
}

// The bytes 5, 'e', 'n', 0 give "en". A null or empty list gives an empty string.
QString firstLanguage(const char* languages) {
    // A priority byte, then the language, then the next pair; the first is the voice's own.
    return languages && languages[0] ? QString::fromUtf8(languages + 1) : QString();
}

class EspeakSpeechClient : public SpeechPlatformClient, public std::enable_shared_from_this<EspeakSpeechClient> {
public:
    EspeakSpeechClient(std::shared_ptr<EspeakThread> thread, std::shared_ptr<SpeechAudioOutput> output)
        : thread_(std::move(thread)), output_(std::move(output)) {}

    // Reports a library that cannot start by throwing, whereas `voices` then gives an empty list
    // and `setVoice` gives 0.
    QCoro::Task<> awaitSpeakCompletion(bool) override {
        // Synchronous output: a speak request always ends with its utterance.
        auto initialising = onSpeechThread<bool>(thread_, [thread = thread_.get()] {
            if (!thread->ensureInitialised()) {
                throw SpeechError(speech_error_codes::speechFailed, QStringLiteral("espeak-ng could not start"));
            }
            return true;
        });
        co_await std::move(initialising);
    }
    void setStartHandler(std::function<void()> handler) override { started_ = std::move(handler); }
    void setErrorHandler(std::function<void(QString)> handler) override { failed_ = std::move(handler); }

    QCoro::Task<QVariant> voices() override {
        return onSpeechThread<QVariant>(thread_, [thread = thread_.get()] {
            QVariantList list;
            if (!thread->ensureInitialised()) {
                return QVariant(list);
            }
            // The array ends with a null pointer and belongs to the library, so its strings are
            // copied out before the job ends.
            for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
                const QString identifier = QString::fromUtf8((*voice)->identifier);
                // The "mb/" voices need MBROLA databases that are not installed.
                const bool installed = !identifier.startsWith(QLatin1String("mb/"));
                // Voices that lack their database stay in the list, marked through `features`, so
                // that the caller can tell them apart.
                list.append(QVariantMap{{QStringLiteral("locale"), firstLanguage((*voice)->languages)},
                                        {QStringLiteral("name"), QString::fromUtf8((*voice)->name)},
                                        {QStringLiteral("identifier"), identifier},
                                        {QStringLiteral("features"), installed ? QString() : speechVoiceNotInstalled},
                                        {QStringLiteral("network_required"), QStringLiteral("0")}});
            }
            return QVariant(list);
        });
    }

    QCoro::Task<int> setVoice(QString name, QString, std::optional<QString> identifier) override {
        // The identifier wins over the name when both are given. The bytes are copied into the
        // job, which runs later on another thread.
        const QByteArray chosen = (identifier ? *identifier : name).toUtf8();
        return onSpeechThread<int>(thread_, [thread = thread_.get(), chosen] {
            if (!thread->ensureInitialised()) {
                return 0;
            }
            return espeak_SetVoiceByName(chosen.constData()) == EE_OK ? 1 : 0;
        });
    }

    // Waits until the job has run, but does not report whether the library accepted the rate.
    QCoro::Task<> setSpeechRate(double rate) override {
        const int wordsPerMinute = espeakWordsPerMinute(rate);
        auto setting = onSpeechThread<bool>(thread_, [thread = thread_.get(), wordsPerMinute] {
            return thread->ensureInitialised() &&
                   espeak_SetParameter(espeakRATE, wordsPerMinute, 0) == EE_OK;
        });
        co_await std::move(setting);
    }

    QCoro::Task<int> speak(QString text) override {
        // Keeps the client alive through synthesis and playback.
        const auto self = shared_from_this();
        const QByteArray utf8 = text.toUtf8();
        const int generation = ++generation_;
        // Clears the flag left by an earlier `stop`; otherwise the sample callback would end this
        // synthesis at its first block.
        thread_->abort.store(false);
        auto synthesising = onSpeechThread<SpeechPcm>(thread_, [thread = thread_.get(), utf8] {
            EspeakThread& speech = *thread;
            SpeechPcm pcm;
            if (!speech.ensureInitialised()) {
                throw SpeechError(speech_error_codes::speechFailed, QStringLiteral("espeak-ng could not start"));
            }
            pcm.sampleRate = speech.sampleRate();
            // Points into a local, so it must be cleared again before this job returns.
            speech.capture = &pcm.samples;
            // The size counts the closing zero byte, so "hello" is passed as 6. In synchronous
            // mode the call returns after the samples have been delivered, so `pcm` is then
            // complete.
            const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                                     espeakCHARS_UTF8, nullptr, nullptr);
            speech.capture = nullptr;
            if (result != EE_OK) {
                throw SpeechError(speech_error_codes::speechFailed, QStringLiteral("espeak-ng refused the text"));
            }
            return pcm;
        });
        SpeechPcm pcm;
        // Speech errors become a handler call and the answer 0; other exceptions go on to the
        // caller.
        try {
            pcm = co_await std::move(synthesising);
        } catch (const SpeechError& error) {
            if (failed_) {
                failed_(error.message());
            }
            co_return 0;
        }
        // True after a `stop` and also after a newer `speak`. Either way the samples are dropped,
        // and 1 keeps this from looking like a failure.
        if (generation != generation_) {
            co_return 1;  // stopped while synthesising
        }
        auto ended = std::make_shared<detail::Completion<QString>>();
        output_->play(
            std::move(pcm),
            [self] {
                if (self->started_) {
                    self->started_();
                }
            },
            [ended](QString error) { ended->settle(std::move(error), nullptr); });
        auto playing = ended->wait();
        co_await playing;
        // Empty when the playback ran to its end or was stopped; otherwise the device's error
        // text.
        const QString error = ended->take();
        if (!error.isEmpty()) {
            if (failed_) {
                failed_(error);
            }
            co_return 0;
        }
        co_return 1;
    }

    QCoro::Task<> stop() override {
        // Covers three moments: the number discards samples that are ready but not yet played, the
        // flag ends a synthesis under way, and the output ends a playback.
        ++generation_;
        thread_->abort.store(true);
        output_->stop();
        co_return;
    }

private:
    std::shared_ptr<EspeakThread> thread_;
    std::shared_ptr<SpeechAudioOutput> output_;
    std::function<void()> started_;
    std::function<void(QString)> failed_;
    int generation_ = 0;
};

}  // namespace

// A rate of 1.0 gives 350, and 0.25 gives 87.5, which is rounded to 88.
int espeakWordsPerMinute(double rate) { return int(std::lround(175.0 * rate / 0.5)); }

std::shared_ptr<SpeechPlatformClient> makeEspeakSpeechClient(std::shared_ptr<EspeakThread> thread,
                                                             std::shared_ptr<SpeechAudioOutput> output) {
    return std::make_shared<EspeakSpeechClient>(std::move(thread), std::move(output));
}

}  // namespace verdane
