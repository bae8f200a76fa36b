#include "core/network/windows_http/windows_http_worker_threads.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace verdane {

namespace {

constexpr size_t kMostIdle = 4;

// One thread and the slot it takes its jobs from.
class WorkerThread {
public:
    WorkerThread() : thread_([this] { loop(); }) {}

    void start(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
        }
        wake_.notify_one();
    }

    // Called on this thread from its job: it ends once the job returns, and frees itself.
    void endAfterJob() {
        std::lock_guard lock(mutex_);
        ending_ = true;
        thread_.detach();
    }

    // Another thread ends this idle one and waits for it.
    void stopAndJoin() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return job_ || stopping_ || ending_; });
            if (job_) {
                std::function<void()> job = std::move(job_);
                job_ = nullptr;
                lock.unlock();
                job();
                lock.lock();
                continue;
            }
            if (ending_) {
                lock.unlock();
                delete this;
                return;
            }
            return;  // stopping: the stopper joins and frees
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool stopping_ = false;
    bool ending_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

struct IdleThreads {
    std::mutex mutex;
    std::vector<WorkerThread*> threads;
    bool endAtExit = false;
};

IdleThreads& idleThreads() {
    static IdleThreads idle;
    return idle;
}

// Ends the idle threads as the application object goes away; a thread still
// busy then ends by itself when its job gives it back.
void endIdleThreads() {
    std::vector<WorkerThread*> threads;
    {
        IdleThreads& idle = idleThreads();
        std::lock_guard lock(idle.mutex);
        threads.swap(idle.threads);
        idle.endAtExit = false;
    }
    for (WorkerThread* thread : threads) {
        thread->stopAndJoin();
        delete thread;
    }
}

void giveBack(WorkerThread* thread) {
    IdleThreads& idle = idleThreads();
    {
        std::lock_guard lock(idle.mutex);
        if (idle.endAtExit && idle.threads.size() < kMostIdle) {
            idle.threads.push_back(thread);
            return;
        }
    }
    thread->endAfterJob();
}

}  // namespace

void runOnWindowsHttpWorkerThread(std::function<void(WindowsHttpThreadHandOn)> job) {
    IdleThreads& idle = idleThreads();
    WorkerThread* thread = nullptr;
    {
        std::lock_guard lock(idle.mutex);
        if (!idle.endAtExit) {
            qAddPostRoutine(&endIdleThreads);
            idle.endAtExit = true;
        }
        if (!idle.threads.empty()) {
            thread = idle.threads.back();
            idle.threads.pop_back();
        }
    }
    if (thread == nullptr) {
        thread = new WorkerThread();
    }
    thread->start([thread, job = std::move(job)] { job([thread] { giveBack(thread); }); });
}

}  // namespace verdane
