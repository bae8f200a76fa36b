#pragma once
// The worker side of one request: a thread of its own that alone calls the
// native library for the request's steps; the main thread reaches into the
// library only to cancel (WindowsHttpCancel).
//
// Worker to main, through the main thread's message port: ["sent"],
// ["written"], ["headers", status, raw header text, the whole body when the
// configuration says collect (else nothing), the parsed headers (nothing when
// they do not parse)], ["data", bytes], ["done"], ["error", code, stage,
// secure flags]; then the exit notice (empty list).
// Main to worker, through the worker's inbox (WindowsHttpWorker): write
// (chunks of any size and number, answered by one "written": the worker hands
// the library a buffer's worth at a time), finish, read, close; the worker waits on the inbox's condition
// variable, so each message costs one wake-up and no event loop.
//
// A body in memory comes with the configuration and is written right after
// the headers. With finish in the configuration the worker receives the
// answer as soon as the declared body is written, without waiting for
// finish; a request without a body, or with its whole body given, then
// answers "headers" alone, which stands for "sent".
// With collect it reads the whole body itself (and with decodeJson decodes a
// JSON answer) and hands it over with the head, releasing the request first.
// So a small request crosses to the worker once and back once.
#include "core/network/windows_http/windows_http_exchange.h"
#include "core/network/windows_http/windows_http_port.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace verdane {

class WindowsHttpCancel;

// The main thread's end of one worker's inbox. Messages wait behind the
// start; the worker ends by itself on close, and when the last copy of this
// end is gone.
class WindowsHttpWorker {
public:
    enum class Step { write, finish, read, close };

    WindowsHttpWorker() = default;
    // `chunks`: the bytes of a write, in order.
    void send(Step step, std::vector<QByteArray> chunks = {}) const;

    struct Inbox;

private:
    friend WindowsHttpWorker spawnWindowsHttpWorker(WindowsHttpConfiguration, WindowsHttpPort,
                                                    std::shared_ptr<WindowsHttpCancel>);
    struct Sender;
    std::shared_ptr<Sender> sender_;
};

// Runs a worker for one request on a worker thread (see
// windows_http_worker_threads.h) and returns its inbox, which takes messages
// at once. `mainPort` receives the worker's answers and, once the worker has
// ended, the exit notice.
WindowsHttpWorker spawnWindowsHttpWorker(WindowsHttpConfiguration configuration, WindowsHttpPort mainPort,
                                         std::shared_ptr<WindowsHttpCancel> cancel);

}  // namespace verdane
