/*
 * Jobs pass through one queue, and the queue, the idle count and the stop flag are all guarded by
 * the same mutex.
 */
#include "transfer_threads.h"

namespace verdane::http {

TransferThreads::~TransferThreads() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TransferThreads::run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // A woken thread counts as idle until it reacquires the lock, so the count is compared with
    // all queued jobs.
    if (jobs_.size() > idle_) {
        try {
            threads_.emplace_back(&TransferThreads::serve, this);
        } catch (...) {
            jobs_.pop_back();
            throw;
        }
    }
    wake_.notify_one();
}

void TransferThreads::serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        --idle_;
        // Stopping ends a thread only once the queue is empty, so queued jobs still run.
        if (jobs_.empty()) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace verdane::http
