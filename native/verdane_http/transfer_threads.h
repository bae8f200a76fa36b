#pragma once
// The threads that drive the requests' transfers. A thread that finished a
// transfer waits for the next one instead of ending: a new thread starts
// behind everything already runnable, which on a busy machine costs more
// than a small request itself. The threads end when the set is destroyed.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace verdane::http {

class TransferThreads {
public:
    TransferThreads() = default;
    // Waits for the running jobs, then ends and joins every thread.
    ~TransferThreads();
    TransferThreads(const TransferThreads&) = delete;
    TransferThreads& operator=(const TransferThreads&) = delete;

    // Runs `job` on an idle thread, or on a new one when none is idle;
    // throws std::system_error when no thread can be started.
    void run(std::function<void()> job);

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace verdane::http
