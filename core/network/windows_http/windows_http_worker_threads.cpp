#include "core/network/windows_http/windows_http_worker_threads.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <vector>

namespace verdane {

namespace {

constexpr size_t kMostIdle = 4;

struct IdleThreads {
    std::mutex mutex;
    std::vector<QObject*> hosts;  // each lives on an idle, running thread
    bool endAtExit = false;
};

IdleThreads& idleThreads() {
    static IdleThreads idle;
    return idle;
}

// Ends the idle threads as the application object goes away.
void endIdleThreads() {
    std::vector<QObject*> hosts;
    {
        IdleThreads& idle = idleThreads();
        std::lock_guard lock(idle.mutex);
        hosts.swap(idle.hosts);
        idle.endAtExit = false;
    }
    for (QObject* host : hosts) {
        QThread* thread = host->thread();
        thread->quit();
        thread->wait();
        delete host;
        delete thread;
    }
}

}  // namespace

QObject* takeWindowsHttpWorkerThread() {
    IdleThreads& idle = idleThreads();
    {
        std::lock_guard lock(idle.mutex);
        if (!idle.endAtExit) {
            qAddPostRoutine(&endIdleThreads);
            idle.endAtExit = true;
        }
        if (!idle.hosts.empty()) {
            QObject* host = idle.hosts.back();
            idle.hosts.pop_back();
            return host;
        }
    }
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("windowsHttpWorker"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    auto* host = new QObject();
    host->moveToThread(thread);
    thread->start();
    return host;
}

void giveBackWindowsHttpWorkerThread(QObject* host) {
    IdleThreads& idle = idleThreads();
    {
        std::lock_guard lock(idle.mutex);
        if (idle.endAtExit && idle.hosts.size() < kMostIdle) {
            idle.hosts.push_back(host);
            return;
        }
    }
    host->deleteLater();
    QThread::currentThread()->quit();
}

}  // namespace verdane
