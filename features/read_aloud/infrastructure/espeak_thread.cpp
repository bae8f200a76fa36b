/*
 * Runs espeak-ng jobs one by one, in the order posted, on a thread of each `EspeakThread`.
 * `mutex_` guards the queue and the stopping flag, while the process-wide lock is held around each
 * job. `run` records its instance per thread, which is how the sample callback finds the right
 * `capture` and `abort`.
 */
#include "features/read_aloud/infrastructure/espeak_thread.h"

#include <espeak-ng/speak_lib.h>

namespace verdane {
namespace {

// The library is one per process: its calls never overlap, whichever thread makes them.
std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}

// 0 until initialised, -1 when initialising failed; guarded by libraryLock().
int librarySampleRate = 0;

// The samples arrive on the thread that called espeak_Synth, inside that call.
thread_local EspeakThread* currentSpeechThread = nullptr;

int onSamples(short* samples, int count, espeak_EVENT*) {
    EspeakThread* thread = currentSpeechThread;
    // A result of 1 tells the library to end the synthesis.
    if (!thread || thread->abort.load()) {
        return 1;
    }
    if (thread->capture && samples && count > 0) {
        // Each sample takes two bytes, so 100 samples add 200 bytes.
        thread->capture->append(reinterpret_cast<const char*>(samples), qsizetype(count) * 2);
    }
    return 0;
}

}  // namespace

// `worker_` is declared last, so the lock and the queue exist before `run` uses them.
EspeakThread::EspeakThread() : worker_([this] { run(); }) {}

EspeakThread::~EspeakThread() { stop(); }

bool EspeakThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return false;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void EspeakThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    abort.store(true);
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool EspeakThread::ensureInitialised() {
    if (librarySampleRate == 0) {
        librarySampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (librarySampleRate > 0) {
            espeak_SetSynthCallback(&onSamples);
        } else {
            // Remembers the failure, so later jobs do not try to start the library again.
            librarySampleRate = -1;
        }
    }
    return librarySampleRate > 0;
}

int EspeakThread::sampleRate() const { return librarySampleRate; }

void EspeakThread::run() {
    currentSpeechThread = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when stopping, so jobs already posted still
            // run first.
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Taken after `mutex_` is released, so `post` need not wait for a long job.
        std::lock_guard library(libraryLock());
        job();
    }
}

}  // namespace verdane
