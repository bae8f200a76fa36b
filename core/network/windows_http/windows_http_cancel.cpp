/*
 * Delivers a cancel to a native request from whichever side comes second: cancel when the id is
 * already entered, enter when the flag was set first. One mutex covers the flag, the bindings and
 * the id, and stays held during the native call.
 */
#include "core/network/windows_http/windows_http_cancel.h"

#include "core/network/windows_http/windows_http_bindings.h"

namespace verdane {

namespace {

// The library's cancel never blocks; a library without the export is ended by the worker alone.
void cancelNative(WindowsHttpBindings& bindings, qint64 id) {
    try {
        bindings.cancel(id);
    } catch (const WindowsHttpLibraryError&) {
    }
}

}  // namespace

void WindowsHttpCancel::enter(std::shared_ptr<WindowsHttpBindings> bindings, qint64 id) {
    std::lock_guard lock(mutex_);
    bindings_ = std::move(bindings);
    id_ = id;
    if (cancelled_) {
        cancelNative(*bindings_, id_);
    }
}

void WindowsHttpCancel::withdraw() {
    // Waits for a cancel that is inside the native call, so the id is out of use once this
    // returns.
    std::lock_guard lock(mutex_);
    bindings_.reset();
    id_ = 0;
}

void WindowsHttpCancel::cancel() {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    if (bindings_ && id_ != 0) {
        cancelNative(*bindings_, id_);
    }
}

bool WindowsHttpCancel::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

}  // namespace verdane
