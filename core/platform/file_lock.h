#pragma once
// An exclusive lock on a file, shared by every process that opens the same
// path. Built on flock(), whose lock belongs to the open file description, so
// it also excludes a second holder inside this process and does not drop when
// some other descriptor of the file is closed (as fcntl locks do).
#include "core/error/platform_errors.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

// The lock file could not be opened or locked; `osCode` is the system's error number.
class FileLockError : public StateError {
public:
    FileLockError(QString message, int osCode) : StateError(std::move(message)), osCode_(osCode) {}
    int osCode() const { return osCode_; }

private:
    int osCode_;
};

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Opens (creating, never truncating) the file and waits for the lock on a
    // worker thread, so the calling thread's event loop keeps running.
    static QCoro::Task<FileLock> acquire(QString path);
    // The same, blocking the calling thread.
    static FileLock acquireBlocking(const QString& path);
    // Takes the lock only when nobody holds it, without waiting: nothing when
    // it is held (here or by another process); FileLockError when the file
    // cannot be opened or locked for another reason.
    static std::optional<FileLock> tryAcquire(const QString& path);

    bool held() const { return fd_ >= 0; }
    // Closes the file, which releases the lock. Also done by the destructor.
    void release();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    static int openDescriptor(const QString& path);
    static int lockDescriptor(const QString& path);
    int fd_ = -1;
};

}  // namespace verdane
