#pragma once
// The worker side of one request: a thread of its own that alone calls the
// native library for the request's steps and talks to the main thread
// through message ports; the main thread reaches into the library only to
// cancel (WindowsHttpCancel).
//
// Worker to main: ["sent"], ["written"], ["headers", status, raw header text,
// the whole body when the configuration says "collect" (else nothing), the
// parsed headers (nothing when they do not parse)], ["data", bytes], ["done"],
// ["error", code, stage, secure flags];
// then the exit notice (empty list).
// Main to worker: ["write", bytes] (any size: the worker hands the library a
// buffer's worth at a time), ["finish"], ["read"], ["close"].
//
// With "finish" in the configuration the worker receives the answer as soon
// as the declared body is written, without waiting for "finish"; a request
// without a body then answers "headers" alone, which stands for "sent".
// With "collect" it reads the whole body itself (and with "decodeJson"
// decodes a JSON answer) and hands it over with the head, releasing the
// request first. So a small request crosses to the worker once and back once.
#include "core/network/windows_http/windows_http_port.h"

#include <QVariantMap>

#include <memory>

namespace verdane {

class WindowsHttpCancel;

// Runs a worker for one request on a worker thread (see
// windows_http_worker_threads.h) and returns the worker's port, which takes
// messages at once: they wait behind the start. `mainPort` receives the
// worker's answers and, once the worker has ended, the exit notice.
WindowsHttpPort spawnWindowsHttpWorker(QVariantMap configuration, WindowsHttpPort mainPort,
                                       std::shared_ptr<WindowsHttpCancel> cancel);

}  // namespace verdane
