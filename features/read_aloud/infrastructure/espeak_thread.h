#pragma once
// The thread that owns every call into espeak-ng for its owner (the app's
// container): jobs run on it one after another. The library keeps its state
// per process, so every thread's jobs also take one process-wide lock and the
// library is initialised once. Stopping ends the synthesis under way at its
// next block, runs the jobs already posted and joins the thread; later jobs
// are refused.
#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace verdane {

class EspeakThread {
public:
    EspeakThread();
    ~EspeakThread();
    EspeakThread(const EspeakThread&) = delete;
    EspeakThread& operator=(const EspeakThread&) = delete;

    // Runs `job` on the thread; false, and `job` dropped, once the thread is stopping.
    bool post(std::function<void()> job);
    // From the owner's thread; waits for the thread to end. Stopping twice is harmless.
    void stop();

    // On the thread: starts the library on first use; false when it cannot start.
    bool ensureInitialised();
    // On the thread, once initialised: the library's sample rate.
    int sampleRate() const;
    // On the thread: the synthesis under way appends its samples here while set.
    QByteArray* capture = nullptr;
    // Set from any thread: the synthesis under way stops at its next block.
    std::atomic<bool> abort{false};

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace verdane
