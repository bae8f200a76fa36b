/*
 * Opens a native library through QLibrary and forwards each call to an export looked up by name.
 * The constructor loads the library, so a file that cannot be opened fails there, while a missing
 * export fails only when a call needs it. The forwarding methods go through bound, which keeps
 * each address in that export's own atomic slot, and shared hands out one instance per path
 * string.
 */
#include "core/network/windows_http/windows_http_bindings.h"

#include <QCoreApplication>
#include <QDir>

#include <map>
#include <mutex>

namespace verdane {

WindowsHttpBindings::WindowsHttpBindings(const QString& libraryPath)
    : library_(libraryPath.isEmpty() ? defaultLibraryPath() : libraryPath) {
    if (!library_.load()) {
        throw WindowsHttpLibraryError(library_.errorString().toStdString());
    }
}

std::shared_ptr<WindowsHttpBindings> WindowsHttpBindings::shared(const QString& libraryPath) {
    static std::mutex mutex;
    // Kept for the life of the process: a loaded library is never unloaded under a running request.
    static std::map<QString, std::shared_ptr<WindowsHttpBindings>> opened;
    // Held while the library loads as well, so two first callers cannot open it twice; the second
    // waits and gets the finished instance.
    std::lock_guard lock(mutex);
    // The map entry exists before the constructor runs. When that throws, the slot stays null and
    // a later call finds it empty and tries again.
    std::shared_ptr<WindowsHttpBindings>& slot = opened[libraryPath];
    if (!slot) {
        slot = std::make_shared<WindowsHttpBindings>(libraryPath);
    }
    return slot;
}

QString WindowsHttpBindings::defaultLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libverdane_http.so"));
}

template <typename Function>
Function WindowsHttpBindings::bound(std::atomic<Function>& slot, const char* exportName) {
    // Acquire pairs with the release store below; once an export is bound, calls take no lock.
    Function function = slot.load(std::memory_order_acquire);
    if (function == nullptr) {
        // QLibrary is not safe for concurrent use, so the lookup and the errorString that explains
        // its failure share one lock. A failed lookup leaves the slot null and is repeated by the
        // next call.
        std::lock_guard lock(resolveMutex_);
        function = reinterpret_cast<Function>(library_.resolve(exportName));
        if (function == nullptr) {
            throw WindowsHttpLibraryError(library_.errorString().toStdString());
        }
        slot.store(function, std::memory_order_release);
    }
    return function;
}

qint64 WindowsHttpBindings::create(const char16_t* url, const char16_t* method, qint64 length, qint32 connectMs,
                                   qint32 sendMs, qint32 receiveMs, qint32 decompress) {
    return bound(create_, "verdane_http_create")(url, method, length, connectMs, sendMs, receiveMs, decompress);
}

qint32 WindowsHttpBindings::send(qint64 id, const char16_t* headerLines) {
    return bound(send_, "verdane_http_send")(id, headerLines);
}

qint32 WindowsHttpBindings::write(qint64 id, const quint8* bytes, quint32 count) {
    return bound(write_, "verdane_http_write")(id, bytes, count);
}

qint32 WindowsHttpBindings::receive(qint64 id) { return bound(receive_, "verdane_http_receive")(id); }

qint32 WindowsHttpBindings::read(qint64 id, quint8* buffer, quint32 capacity) {
    return bound(read_, "verdane_http_read")(id, buffer, capacity);
}

qint32 WindowsHttpBindings::status(qint64 id) { return static_cast<qint32>(bound(status_, "verdane_http_status")(id)); }

const char16_t* WindowsHttpBindings::headers(qint64 id) { return bound(headers_, "verdane_http_headers")(id); }

quint32 WindowsHttpBindings::error(qint64 id) { return bound(error_, "verdane_http_error")(id); }

quint32 WindowsHttpBindings::secureFlags(qint64 id) { return bound(secureFlags_, "verdane_http_secure_flags")(id); }

void WindowsHttpBindings::cancel(qint64 id) { bound(cancel_, "verdane_http_cancel")(id); }

void WindowsHttpBindings::release(qint64 id) { bound(release_, "verdane_http_release")(id); }

}  // namespace verdane
