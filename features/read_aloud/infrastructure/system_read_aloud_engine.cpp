/*
 * Drives the system speech service through a client made on first use and shared by later calls.
 * speak waits first for the start of the utterance and then for its end, on signals that the
 * client's callbacks, the call's own result, a time limit or stop can settle. utterance_ numbers
 * the attempts: speak and stop both raise it, and a resumed speak that finds another number leaves
 * the shared state alone. alive_ is watched through weak pointers, because waits and callbacks can
 * outlast the engine.
 */
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"

#include "features/read_aloud/domain/speech_error.h"
#include "features/read_aloud/infrastructure/limited_call.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace verdane {
namespace {

// Holds the client by value, so it stays alive until the call has ended even if the engine is
// gone. A result of 0 becomes an exception, which reaches speak through its outcome signal.
QCoro::Task<> speakUtterance(std::shared_ptr<SpeechPlatformClient> client, QString text) {
    auto speaking = client->speak(std::move(text));
    const int result = co_await std::move(speaking);
    if (result == 0) {
        throw SpeechError(speech_error_codes::speechFailed);
    }
}

}  // namespace

SystemReadAloudEngine::SystemReadAloudEngine(SpeechPlatformClientFactory makeClient,
                                             std::shared_ptr<OneShotTimers> timers, Limits limits)
    : makeClient_(std::move(makeClient)), timers_(std::move(timers)), limits_(limits) {}

// Speed 1.0 gives 0.5; speed 0.5 gives 0.25, raised to 0.375; speed 2.0 gives 1.0, cut to 0.875.
double SystemReadAloudEngine::speechRate(double speed) { return std::clamp(speed / 2, 0.375, 0.875); }

// The first caller creates the client, and callers that arrive meanwhile wait on creation_ instead
// of making a second one. The result is null when the engine went away during that wait.
QCoro::Task<std::shared_ptr<SpeechPlatformClient>> SystemReadAloudEngine::client() {
    if (client_) {
        co_return std::shared_ptr<SpeechPlatformClient>(client_);
    }
    // A speak that is under way does not keep the engine: the engine may go
    // while the client is made, and is then left alone.
    const std::weak_ptr<bool> alive = alive_;
    if (!creation_) {
        creation_ = std::make_shared<OneShotSignal>();
        auto pending = creation_;
        std::shared_ptr<SpeechPlatformClient> made;
        try {
            auto creating = create();
            made = co_await std::move(creating);
        } catch (...) {
            // Forgotten, so that the next use tries again.
            if (!alive.expired() && creation_ == pending) {
                creation_.reset();
            }
            pending->fail(std::current_exception());
            throw;
        }
        // Stored before the signal completes, because the waiting callers read client_ next.
        if (!alive.expired()) {
            client_ = made;
        }
        pending->complete();
        co_return made;
    }
    auto waiting = firstOf({creation_});
    co_await std::move(waiting);
    if (alive.expired()) {
        co_return std::shared_ptr<SpeechPlatformClient>();  // the speak that waited sees the engine gone and ends
    }
    co_return std::shared_ptr<SpeechPlatformClient>(client_);
}

QCoro::Task<std::shared_ptr<SpeechPlatformClient>> SystemReadAloudEngine::create() {
    auto made = makeClient_();
    if (!made) {
        throw SpeechError(speech_error_codes::speechFailed, QStringLiteral("No speech service"));
    }
    const std::weak_ptr<bool> alive = alive_;
    // The handlers look up the current signal when they run, so one pair serves successive
    // utterances and does nothing once the signals are dropped.
    made->setStartHandler([this, alive] {
        if (!alive.expired() && started_) {
            started_->complete();
        }
    });
    made->setErrorHandler([this, alive](const QString& message) {
        if (!alive.expired() && failed_) {
            failed_->fail(std::make_exception_ptr(SpeechError(speech_error_codes::speechFailed, message)));
        }
    });
    // The client is not handed out before this mode is on, since speak relies on its result
    // arriving only at the end of the utterance.
    auto waitingMode = limitedCall(made->awaitSpeakCompletion(true), timers_, limits_.call);
    co_await std::move(waitingMode);
    co_return made;
}

QCoro::Task<ReadAloudVoiceList> SystemReadAloudEngine::voices() {
    auto getting = client();
    const auto platform = co_await std::move(getting);
    auto listing = limitedCall(platform->voices(), timers_, limits_.call);
    const QVariant answer = co_await std::move(listing);
    ReadAloudVoiceList voices;
    // An answer of another type gives an empty list, not an error; below, entries that are not
    // maps or lack a text locale are skipped.
    if (answer.typeId() != QMetaType::QVariantList) {
        co_return voices;
    }
    for (const QVariant& entry : answer.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap) {
            continue;
        }
        const QVariantMap map = entry.toMap();
        const QVariant locale = map.value(QStringLiteral("locale"));
        if (locale.typeId() != QMetaType::QString) {
            continue;
        }
        const QStringList features = map.value(QStringLiteral("features")).toString().split(QLatin1Char('\t'));
        if (features.contains(speechVoiceNotInstalled)) {
            continue;
        }
        const QVariant identifier = map.value(QStringLiteral("identifier"));
        voices.append({.locale = locale.toString(),
                       .name = map.value(QStringLiteral("name")).toString(),
                       .identifier = identifier.isValid() && !identifier.isNull()
                                         ? std::optional<QString>(identifier.toString())
                                         : std::nullopt,
                       .networkRequired = map.value(QStringLiteral("network_required")).toString() ==
                                          QLatin1String("1")});
    }
    co_return voices;
}

QCoro::Task<> SystemReadAloudEngine::selectVoice(ReadAloudVoiceInfo voice) {
    auto getting = client();
    const auto platform = co_await std::move(getting);
    auto setting = limitedCall(platform->setVoice(voice.name, voice.locale, voice.identifier), timers_, limits_.call);
    const int accepted = co_await std::move(setting);
    if (accepted == 0) {
        throw SpeechError(speech_error_codes::voiceUnavailable);
    }
    // setSpeed only stores the number. The service gets the rate here, after it has accepted a
    // voice, so a new speed counts from the next selection.
    auto rating = limitedCall(platform->setSpeechRate(speechRate(speed_)), timers_, limits_.call);
    co_await std::move(rating);
}

void SystemReadAloudEngine::dropSignals() {
    started_.reset();
    failed_.reset();
}

// The time limit is one more signal in the race. The timer handle lives in this coroutine, so the
// timer is cancelled when the wait ends.
QCoro::Task<> SystemReadAloudEngine::within(std::vector<std::shared_ptr<OneShotSignal>> signals,
                                            std::chrono::milliseconds limit) {
    auto timeout = std::make_shared<OneShotSignal>();
    signals.push_back(timeout);
    const auto timer = failAfter(*timers_, limit, timeout);
    auto waiting = firstOf(std::move(signals));
    co_await std::move(waiting);
}

QCoro::Task<> SystemReadAloudEngine::speak(QString text) {
    const int utterance = ++utterance_;
    const std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        auto getting = client();
        const auto platform = co_await std::move(getting);
        // A stop or a newer speak during the client's creation ends this one quietly, before
        // anything is said.
        if (alive.expired() || utterance_ != utterance) {
            co_return;
        }
        speaking_ = true;
        started_ = std::make_shared<OneShotSignal>();
        failed_ = std::make_shared<OneShotSignal>();
        // Local copies, since stop and a newer speak reset or replace the members during the
        // waits.
        const auto started = started_;
        const auto failed = failed_;
        const auto outcome = signalOf(speakUtterance(platform, std::move(text)));
        // outcome takes part because the call can end or fail without a start callback.
        auto starting = within({started, outcome, failed}, limits_.start);
        co_await std::move(starting);
        if (!alive.expired() && utterance_ == utterance) {
            // A fresh limit: with the defaults, up to 15 s for the start and then up to 180 s for
            // the rest.
            auto ending = within({outcome, failed}, limits_.utterance);
            co_await std::move(ending);
        }
        if (!alive.expired() && utterance_ == utterance) {
            speaking_ = false;
            dropSignals();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // Silences the service after a failure or time-out, unless a newer utterance has taken over.
    // An error while stopping is swallowed so that the first one is reported.
    if (!alive.expired() && utterance_ == utterance) {
        auto stopping = stop();
        try {
            co_await std::move(stopping);
        } catch (...) {
        }
    }
    if (!alive.expired() && utterance_ == utterance) {
        speaking_ = false;
        dropSignals();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> SystemReadAloudEngine::stop() {
    // Raised before the signals complete, so that the speak they wake finds itself superseded and
    // ends without an error.
    ++utterance_;
    if (started_) {
        started_->complete();
    }
    if (failed_) {
        failed_->complete();
    }
    dropSignals();
    if (!speaking_) {
        co_return;
    }
    // Cleared before the wait, so a second stop returns without calling the service again.
    speaking_ = false;
    if (const auto platform = client_) {
        auto stopping = limitedCall(platform->stop(), timers_, limits_.stop);
        co_await std::move(stopping);
    }
}

}  // namespace verdane
