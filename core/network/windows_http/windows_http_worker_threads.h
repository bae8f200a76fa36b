#pragma once
// The threads the request workers run on. A worker's thread, once its
// request has ended, waits for the next worker instead of ending: a new
// thread starts behind everything already runnable, which on a busy machine
// costs more than a small request. A thread waits on a condition variable of
// its own, not on an event loop, so handing it a worker costs one wake-up. A
// few idle threads are kept; they end when the application object is
// destroyed.
#include <functional>

namespace verdane {

// Gives the thread a job back to the pool of idle threads, or lets it end when
// enough are idle; the thread takes its next job once the current one returns.
using WindowsHttpThreadHandOn = std::function<void()>;

// Runs `job` on an idle worker thread, or on a new one. The job is handed the
// call that gives its thread back; it must make that call exactly once,
// before it returns. Main thread only.
void runOnWindowsHttpWorkerThread(std::function<void(WindowsHttpThreadHandOn)> job);

}  // namespace verdane
