/*
 * Makes background readers wait on a gate that a timer opens and interactors shut. When the last
 * interactor leaves, arm() starts the quiet period, and expire() then opens the gate and wakes the
 * readers through one shared completion. Readers hold the state by shared pointer and can finish
 * after the gate is gone, while the timer and the interactors belong to the gate. Nothing here
 * locks, so the calls belong on one thread.
 */
#include "features/verdane/application/history_read_gate.h"

#include "core/auth/single_flight.h"
#include "core/error/app_exceptions.h"

#include <QTimer>

#include <optional>

namespace verdane {
namespace {

class QtGateTimer : public GateTimer {
public:
    QtGateTimer() { timer_.setSingleShot(true); }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        timer_.stop();
        // Without this, each start would add another connection and one timeout would run all the
        // old callbacks as well.
        QObject::disconnect(connection_);
        connection_ = QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(fire));
        timer_.start(delay);
    }
    void stop() override {
        timer_.stop();
        QObject::disconnect(connection_);
    }

private:
    QTimer timer_;
    QMetaObject::Connection connection_;
};

}  // namespace

std::unique_ptr<GateTimer> makeQtGateTimer() { return std::make_unique<QtGateTimer>(); }

// What a waiting reader needs; it outlives the gate so that a reader woken by
// dispose() can still tell why.
struct HistoryReadGate::State {
    bool open = false;
    bool disposed = false;
    // One completion shared by every reader waiting now.
    std::optional<Completion> waiter;

    // Dropping the completion after use lets the next reader that has to wait make a fresh one.
    void wake() {
        if (waiter) {
            waiter->complete();
            waiter.reset();
        }
    }
};

HistoryReadGate::HistoryReadGate(std::unique_ptr<GateTimer> timer)
    : state_(std::make_shared<State>()), timer_(std::move(timer)) {
    arm(startupDelay);
}

HistoryReadGate::~HistoryReadGate() { dispose(); }

// Hands a copy of the shared state to a static coroutine, so the waiting part does not use `this`.
QCoro::Task<> HistoryReadGate::waitForIdle() const { return waitFor(state_); }

QCoro::Task<> HistoryReadGate::waitFor(std::shared_ptr<State> state) {
    // A woken reader looks again: a new interactor may have shut the gate meanwhile.
    while (!state->disposed && !state->open) {
        if (!state->waiter) {
            state->waiter.emplace();
        }
        auto waiting = state->waiter->wait();
        co_await std::move(waiting);
    }
    if (state->disposed) {
        throw NetworkException(QStringLiteral("历史读取已结束，本机内容已保留"));
    }
}

void HistoryReadGate::setInteracting(const void* interactor, bool interacting) {
    if (state_->disposed) {
        return;
    }
    if (interacting) {
        interactors_.insert(interactor);
        state_->open = false;
        timer_->stop();
        return;
    }
    // Erasing an unknown interactor returns 0 and does not restart the quiet period. With A and B
    // scrolling, A's stop changes nothing and B's starts the 700 ms.
    if (interactors_.erase(interactor) != 0 && interactors_.empty()) {
        arm(quietPeriod);
    }
}

void HistoryReadGate::dispose() {
    if (state_->disposed) {
        return;
    }
    state_->disposed = true;
    timer_->stop();
    interactors_.clear();
    state_->wake();
}

// dispose() leaves `open` as it was, so disposed has to be tested as well.
bool HistoryReadGate::isOpen() const { return state_->open && !state_->disposed; }

void HistoryReadGate::arm(std::chrono::milliseconds delay) {
    timer_->stop();
    state_->open = false;
    // The raw `this` holds because the destructor stops the timer through dispose() before the
    // members go.
    timer_->start(delay, [this] { expire(); });
}

void HistoryReadGate::expire() {
    if (state_->disposed || !interactors_.empty()) {
        return;
    }
    state_->open = true;
    state_->wake();
}

}  // namespace verdane
