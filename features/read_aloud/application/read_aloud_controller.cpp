/*
 * Runs the engine's prepare and stop commands one after another through a chain of one-shot
 * signals, and numbers the readings so that a coroutine resuming late can tell that it was
 * replaced. A new reading takes the next number, interrupts the one before, prepares its voice
 * inside the chain and then speaks its text chunk by chunk outside it. Stopping or disposing
 * during a reading raises the number before the engine is told to stop, so the speaking loop ends
 * by itself. The controller may be gone after any suspension, so code that resumes goes through a
 * guard or through copies.
 */
#include "features/read_aloud/application/read_aloud_controller.h"

#include "core/di/guard.h"
#include "features/read_aloud/application/read_aloud_text.h"
#include "features/read_aloud/domain/speech_error.h"

#include <QGuiApplication>

namespace verdane {
namespace {

// A null `previous` belongs to the first command, which has nothing to wait for.
QCoro::Task<> waitForTurn(std::shared_ptr<OneShotSignal> previous) {
    if (!previous) {
        co_return;
    }
    try {
        auto waiting = firstOf({previous});
        co_await std::move(waiting);
    } catch (...) {
        // The chain swallows a command's failure so that later commands run.
    }
}

QCoro::Task<> finished() { co_return; }

QCoro::Task<> ignoringErrors(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Finds the voice of a reading and gets the engine ready to speak with it.
QCoro::Task<> prepareVoice(std::shared_ptr<ReadAloudEngine> engine, std::function<bool()> current,
                           AppLocale locale, AppLocale systemLocale, ReadAloudPreferences preferences,
                           std::shared_ptr<std::optional<ReadAloudVoiceInfo>> chosen) {
    // The command may have waited in the chain while its reading was replaced, so this is tested
    // before the engine is touched, and again after each wait that is followed by more work.
    if (!current()) {
        co_return;
    }
    auto stopping = engine->stop();
    co_await std::move(stopping);
    if (!current()) {
        co_return;
    }
    auto listing = engine->voices();
    const ReadAloudVoiceList voices = co_await std::move(listing);
    *chosen = resolveSelectedReadAloudVoice(voices, preferences, locale, systemLocale);
    // An empty `chosen` is how the caller learns that no voice fits; the engine's speed and voice
    // then stay as they were.
    if (!current() || !*chosen) {
        co_return;
    }
    engine->setSpeed(preferences.speed);
    auto selecting = engine->selectVoice(**chosen);
    co_await std::move(selecting);
}

}  // namespace

ReadAloudController::ReadAloudController(std::shared_ptr<ReadAloudEngine> engine,
                                         std::function<AppLocale()> systemLocale)
    : engine_(std::move(engine)), systemLocale_(std::move(systemLocale)) {
    // Under a plain QCoreApplication the cast gives null: no state changes arrive and
    // `foreground_` stays false.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        foreground_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &ReadAloudController::didChangeAppLifecycleState);
    }
}

ReadAloudController::~ReadAloudController() { dispose(); }

// Each call makes its own signal the tail of the chain and waits for the one it replaced: with A,
// B and C called in a row, B waits for A's signal and C for B's. The swap comes before the first
// suspension, so commands run in the order of the calls. Members are used only up to that point,
// so a waiting command can still finish after the controller is gone.
QCoro::Task<> ReadAloudController::command(std::function<QCoro::Task<>()> run) {
    auto previous = chain_;
    auto mine = std::make_shared<OneShotSignal>();
    chain_ = mine;
    auto turn = waitForTurn(previous);
    co_await std::move(turn);
    try {
        auto running = run();
        co_await std::move(running);
    } catch (...) {
        // A failed command must complete its signal too, or the commands queued behind it would
        // wait forever.
        mine->complete();
        throw;
    }
    mine->complete();
}

// The number is compared when the command's turn comes, not when it is queued, so an old reading
// cannot silence a newer one that started in between. Engine errors are dropped.
QCoro::Task<> ReadAloudController::stopEngineWhileCurrent(int reading) {
    const auto self = guardOf(this);
    const std::shared_ptr<ReadAloudEngine> engine = engine_;
    auto commanding = command([self, engine, reading] {
        return self && self->current(reading) ? engine->stop() : finished();
    });
    auto ignoring = ignoringErrors(std::move(commanding));
    co_await std::move(ignoring);
}

QCoro::Task<std::optional<ReadAloudFailure>> ReadAloudController::toggle(AppLocale locale, ReadAloudOwner owner,
                                                                         ReadAloudPreferences preferences,
                                                                         QString text) {
    const auto self = guardOf(this);
    if (owner && owner == activeOwner_) {
        auto stopping = stop(owner);
        co_await std::move(stopping);
        co_return std::nullopt;
    }
    const QString prepared = readAloudPlainText(text);
    // This returns before the number is raised, so a request with nothing to read leaves a running
    // reading alone.
    if (prepared.isEmpty() || disposed_) {
        co_return std::nullopt;
    }
    // With reading 4 running this becomes 5, and `current(4)` is false from here on. The number
    // must change before the interrupt completes: the old loop, woken from its wait, then sees
    // that it is stale and speaks no further chunk.
    const int reading = ++reading_;
    if (interrupt_) {
        interrupt_->complete();
    }
    const auto interrupt = std::make_shared<OneShotSignal>();
    interrupt_ = interrupt;
    activeOwner_ = owner;
    Q_EMIT activeOwnerChanged();

    const std::shared_ptr<ReadAloudEngine> engine = engine_;
    const auto isCurrent = [self, reading] { return self && self->current(reading); };
    std::optional<ReadAloudFailure> result;
    std::exception_ptr failure;
    try {
        auto chosen = std::make_shared<std::optional<ReadAloudVoiceInfo>>();
        const AppLocale systemLocale = systemLocale_ ? systemLocale_() : AppLocale::fromQLocale(QLocale::system());
        auto preparing = command([engine, isCurrent, locale, systemLocale, preferences, chosen] {
            return prepareVoice(engine, isCurrent, locale, systemLocale, preferences, chosen);
        });
        co_await std::move(preparing);
        if (!isCurrent()) {
            // Another reading or a stop took over.
        } else if (!*chosen) {
            result = ReadAloudFailure::voiceUnavailable;
        } else {
            ReadAloudChunks chunks(prepared);
            // Speaking stays outside the command chain, so a stop does not have to queue behind a
            // long text. Each wait ends with the chunk or with the interrupt, whichever comes
            // first.
            while (auto chunk = chunks.next()) {
                if (!isCurrent()) {
                    break;
                }
                auto spoken = signalOf(engine->speak(*chunk));
                auto waiting = firstOf({spoken, interrupt});
                co_await std::move(waiting);
            }
        }
    } catch (...) {
        // C++ does not allow `co_await` inside a handler, so the exception is kept and dealt with
        // below.
        failure = std::current_exception();
    }
    if (failure && isCurrent()) {
        auto stopping = self->stopEngineWhileCurrent(reading);
        co_await std::move(stopping);
        // Stopping suspends, so the reading may have been replaced meanwhile; a stale reading
        // reports no failure.
        if (isCurrent()) {
            result = isSpeechError(failure, speech_error_codes::voiceUnavailable) ? ReadAloudFailure::voiceUnavailable
                                                                                   : ReadAloudFailure::playbackFailed;
        }
    }
    // The owner is cleared only after this stop has ended, so listeners see the reading as active
    // until then.
    if (isCurrent()) {
        auto stopping = self->stopEngineWhileCurrent(reading);
        co_await std::move(stopping);
    }
    if (!isCurrent()) {
        co_return std::nullopt;
    }
    self->finishReading(reading);
    co_return result;
}

void ReadAloudController::finishReading(int reading) {
    if (!current(reading)) {
        return;
    }
    activeOwner_ = nullptr;
    interrupt_.reset();
    Q_EMIT activeOwnerChanged();
}

QCoro::Task<> ReadAloudController::stop(ReadAloudOwner owner) {
    if ((owner && owner != activeOwner_) || !activeOwner_) {
        co_return;
    }
    // Everything up to the signal happens before the first suspension, so the owner is cleared at
    // once even when the engine's stop has to wait its turn in the chain.
    ++reading_;
    if (auto interrupt = std::exchange(interrupt_, nullptr)) {
        interrupt->complete();
    }
    activeOwner_ = nullptr;
    if (!disposed_) {
        Q_EMIT activeOwnerChanged();
    }
    const std::shared_ptr<ReadAloudEngine> engine = engine_;
    auto stopping = command([engine] { return engine->stop(); });
    auto ignoring = ignoringErrors(std::move(stopping));
    co_await std::move(ignoring);
}

bool ReadAloudController::claimAutomatic(const QString& key) {
    if (claimed_.contains(key)) {
        return false;
    }
    claimed_.insert(key);
    return true;
}

// Every state other than active ends the reading, including inactive, which a desktop application
// enters when its windows lose the focus.
void ReadAloudController::didChangeAppLifecycleState(Qt::ApplicationState state) {
    foreground_ = state == Qt::ApplicationActive;
    if (state != Qt::ApplicationActive) {
        tasks_.start(stop());
    }
}

void ReadAloudController::dispose() {
    if (disposed_) {
        return;
    }
    // From here on `current` is false for every number, so suspended readings end without a
    // result. The destructor calls this method again, which the early return allows for.
    disposed_ = true;
    if (auto* application = QCoreApplication::instance()) {
        disconnect(application, nullptr, this, nullptr);
    }
    // The engine outlives the controller: its stop runs on a copy.
    if (activeOwner_) {
        ++reading_;
        if (auto interrupt = std::exchange(interrupt_, nullptr)) {
            interrupt->complete();
        }
        activeOwner_ = nullptr;
        const std::shared_ptr<ReadAloudEngine> engine = engine_;
        // This goes to the engine directly and not through `command`, so it does not wait for
        // commands still in the chain.
        tasks_.start(ignoringErrors(engine->stop()));
    }
}

}  // namespace verdane
