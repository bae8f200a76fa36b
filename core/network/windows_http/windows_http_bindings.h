#pragma once
// The native bridge library opened with QLibrary, its exports bound by name
// the first time each is used. One set of bindings per library file serves
// every request of the process: the workers call every step through it, the
// main thread only cancel.
#include "native/verdane_http/verdane_http.h"

#include <QLibrary>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace verdane {

// The library could not be opened or lacks an export.
class WindowsHttpLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WindowsHttpBindings {
public:
    // Opens `libraryPath`, or when it is empty defaultLibraryPath().
    // Throws WindowsHttpLibraryError.
    explicit WindowsHttpBindings(const QString& libraryPath = QString());
    WindowsHttpBindings(const WindowsHttpBindings&) = delete;
    WindowsHttpBindings& operator=(const WindowsHttpBindings&) = delete;

    // The bindings of `libraryPath` (empty: the default) that every caller
    // shares, opened at the first call that succeeds; a library that cannot
    // be opened is tried again by the next call. Any thread; throws
    // WindowsHttpLibraryError.
    static std::shared_ptr<WindowsHttpBindings> shared(const QString& libraryPath);

    // "libverdane_http.so" in the folder of the running executable.
    static QString defaultLibraryPath();

    qint64 create(const char16_t* url, const char16_t* method, qint64 length, qint32 connectMs, qint32 sendMs,
                  qint32 receiveMs, qint32 decompress);
    qint32 send(qint64 id, const char16_t* headerLines);
    qint32 write(qint64 id, const quint8* bytes, quint32 count);
    qint32 receive(qint64 id);
    qint32 read(qint64 id, quint8* buffer, quint32 capacity);
    qint32 status(qint64 id);
    const char16_t* headers(qint64 id);
    quint32 error(qint64 id);
    quint32 secureFlags(qint64 id);
    void cancel(qint64 id);
    void release(qint64 id);

private:
    // Binding the same export twice stores the same address, so threads may race here.
    template <typename Function>
    Function bound(std::atomic<Function>& slot, const char* exportName);

    QLibrary library_;
    std::mutex resolveMutex_;
    std::atomic<verdane_http_create_fn> create_{nullptr};
    std::atomic<verdane_http_send_fn> send_{nullptr};
    std::atomic<verdane_http_write_fn> write_{nullptr};
    std::atomic<verdane_http_receive_fn> receive_{nullptr};
    std::atomic<verdane_http_read_fn> read_{nullptr};
    std::atomic<verdane_http_status_fn> status_{nullptr};
    std::atomic<verdane_http_headers_fn> headers_{nullptr};
    std::atomic<verdane_http_error_fn> error_{nullptr};
    std::atomic<verdane_http_secure_flags_fn> secureFlags_{nullptr};
    std::atomic<verdane_http_cancel_fn> cancel_{nullptr};
    std::atomic<verdane_http_release_fn> release_{nullptr};
};

}  // namespace verdane
