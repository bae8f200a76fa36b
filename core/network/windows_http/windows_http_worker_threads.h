#pragma once
// The threads the request workers run on. A worker's thread, once its
// request has ended, waits for the next worker instead of ending: a new
// thread starts behind everything already runnable, which on a busy machine
// costs more than a small request. A few idle threads are kept; they end
// when the application object is destroyed.
#include <QObject>

namespace verdane {

// An object living on an idle worker thread, or on a new one, whose event
// loop runs until the object is given back. Main thread only.
QObject* takeWindowsHttpWorkerThread();

// Hands the thread of `host` (taken above) to the next worker, or ends it
// when enough threads are idle. Called on that thread, from its event loop.
void giveBackWindowsHttpWorkerThread(QObject* host);

}  // namespace verdane
