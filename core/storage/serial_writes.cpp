#include "core/storage/serial_writes.h"

namespace verdane {
namespace {

QCoro::Task<> reportEnd(QCoro::Task<> writing, SerialWrites::Ended ended) {
    std::exception_ptr failure;
    try {
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (ended) {
        ended(failure);
    }
}

}  // namespace

// The turn is taken before the first suspension, so the order of the calls is
// the order of the writes; after it the coroutine no longer touches `this`.
// The turn is a local, not a parameter: it ends with the body, before the
// awaiter resumes, whether the write landed or threw.
QCoro::Task<> SerialWrites::run(Write write) {
    const OperationChain::Turn turn = chain_.join();
    auto ready = turn.ready();
    co_await ready;
    auto writing = write();
    co_await std::move(writing);
}

void SerialWrites::post(Write write, Ended ended) {
    tasks_.start(reportEnd(run(std::move(write)), std::move(ended)));
}

QCoro::Task<> SerialWrites::settled() {
    const OperationChain::Turn turn = chain_.join();
    auto ready = turn.ready();
    co_await ready;
}

}  // namespace verdane
