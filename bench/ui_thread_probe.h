#pragma once
// How long the UI thread is held by one piece of work: the application below
// times every event it delivers from the event loop (nested sends count
// towards the event that made them), as wall time and as the thread's own
// processor time. The processor time leaves out the waits of a machine shared
// with other work, so it shows what our code costs the thread; the wall time
// is what a user would have seen on this machine at that moment.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <ctime>

namespace verdane::bench {

inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct UiThreadHold {
    double wallMs = 0;
    double cpuMs = 0;

    void merge(const UiThreadHold& other) {
        wallMs = std::max(wallMs, other.wallMs);
        cpuMs = std::max(cpuMs, other.cpuMs);
    }
};

// Times one call made directly on the UI thread (outside an event).
template <typename Work>
UiThreadHold timeOnUiThread(Work&& work) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu};
}

// The longest event of the UI thread since the last reset.
inline UiThreadHold& longestUiEvent() {
    static UiThreadHold longest;
    return longest;
}
inline void resetLongestUiEvent() { longestUiEvent() = {}; }

// QApplication or QCoreApplication, timing the events of its own thread.
template <typename Application>
class Probed : public Application {
public:
    using Application::Application;

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != this->thread() || depth_ > 0) {
            ++depth_;
            const bool handled = Application::notify(receiver, event);
            --depth_;
            return handled;
        }
        ++depth_;
        bool handled = false;
        const UiThreadHold hold = timeOnUiThread([&] { handled = Application::notify(receiver, event); });
        --depth_;
        longestUiEvent().merge(hold);
        return handled;
    }

private:
    thread_local static inline int depth_ = 0;
};

}  // namespace verdane::bench
