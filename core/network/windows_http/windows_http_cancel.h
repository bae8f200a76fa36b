#pragma once
// How the main thread cancels a request whose worker may be blocked inside
// the library: the worker enters its request id once `create` gave it and
// withdraws it before it releases the request; a cancel reaches the id at
// once, or, when it comes before the id exists, as soon as the worker enters it.
#include <memory>
#include <mutex>

#include <QtGlobal>

namespace verdane {

class WindowsHttpBindings;

class WindowsHttpCancel {
public:
    // Worker: the request exists. Cancels it at once when a cancel came first.
    void enter(std::shared_ptr<WindowsHttpBindings> bindings, qint64 id);
    // Worker: the request is about to be released; later cancels do nothing.
    void withdraw();
    // Any thread; final.
    void cancel();
    bool cancelled() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<WindowsHttpBindings> bindings_;
    qint64 id_ = 0;
    bool cancelled_ = false;
};

}  // namespace verdane
