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

namespace verdane {

// Runs windowsHttpWorker on a new thread. `startMessage` is [main side's port,
// configuration]; `exitPort` receives the exit notice when the thread ends.
void spawnWindowsHttpWorker(QVariantList startMessage, WindowsHttpPort exitPort);

// The worker itself; must run on the event loop of the worker's own thread,
// which it ends once the request is released.
void windowsHttpWorker(QVariantList startMessage);

}  // namespace verdane
