/*
 * Numbers the writes and runs one at a time: append takes a ticket and sleeps on advanced until
 * served_ reaches it, while settled waits only for tickets issued before its call.
 */
#include "features/course_services/application/serial_draft_writes.h"

#include "core/di/guard.h"

#include <qcorosignal.h>

namespace verdane {

QCoro::Task<> SerialDraftWrites::append(Write write) {
    const auto self = guardOf(this);
    const quint64 ticket = issued_++;
    while (self && served_ != ticket) {
        auto turn = qCoro(this, &SerialDraftWrites::advanced);
        co_await std::move(turn);
    }
    std::exception_ptr failure;
    try {
        auto writing = write();
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Counts a failed write as served too; otherwise the next ticket would wait forever.
    if (self) {
        ++served_;
        Q_EMIT advanced();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> SerialDraftWrites::settled() {
    const auto self = guardOf(this);
    const quint64 until = issued_;
    while (self && served_ < until) {
        auto turn = qCoro(this, &SerialDraftWrites::advanced);
        co_await std::move(turn);
    }
}

}  // namespace verdane
