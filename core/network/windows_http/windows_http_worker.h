#pragma once
// The worker side of one request: a thread of its own that alone calls the
// native library for the request's steps and talks to the main thread only
// through message ports.
//
// Worker to main: ["ready", worker's port, id], ["sent"], ["written"],
// ["headers", status, raw header text], ["data", bytes], ["done"],
// ["error", code, stage, secure flags]; then the exit notice (empty list).
// Main to worker: ["write", bytes], ["finish"], ["read"], ["close"].
#include "core/network/windows_http/windows_http_port.h"

#include <QVariantList>

#include <functional>

namespace verdane {

// Runs windowsHttpWorker on a worker thread of its own (see
// windows_http_worker_threads.h). `startMessage` is [main side's port,
// configuration]; `exitPort` receives the exit notice when the worker ends.
void spawnWindowsHttpWorker(QVariantList startMessage, WindowsHttpPort exitPort);

// The worker itself; must run on the event loop of the worker's thread.
// `ended` runs on that thread once the request is released and the worker gone.
void windowsHttpWorker(QVariantList startMessage, std::function<void()> ended);

}  // namespace verdane
