/*
 * Adds up the time spent inside batches and reports a spent budget as a NetworkException.
 */
#include "core/network/snapshots/snapshot_read_budget.h"

namespace verdane {

SnapshotReadBudget::SnapshotReadBudget(SnapshotReadBudgetOptions options)
    : beforeBatch_(std::move(options.beforeBatch)), limit_(options.limit) {}

std::chrono::nanoseconds SnapshotReadBudget::Clock::total() const {
    // A stretch still running is included without being closed: 12 s counted and 3 s running give
    // 15 s.
    return running.isValid() ? counted + std::chrono::nanoseconds(running.nsecsElapsed()) : counted;
}

void SnapshotReadBudget::Clock::stop() {
    if (running.isValid()) {
        counted += std::chrono::nanoseconds(running.nsecsElapsed());
        // Without this, total() would count the stretch just added a second time.
        running.invalidate();
    }
}

std::exception_ptr SnapshotReadBudget::exhaustedError() {
    return std::make_exception_ptr(NetworkException(kSnapshotReadBudgetExhaustedMessage));
}

void SnapshotReadBudget::checkActive() const {
    // The flag is needed beside the total: the cut-off's wait is rounded down to whole
    // milliseconds, so it can pass while the total is still just under the limit.
    if (clock_->exhausted || clock_->total() >= limit_) {
        throw NetworkException(kSnapshotReadBudgetExhaustedMessage);
    }
}

}  // namespace verdane
