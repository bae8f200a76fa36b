#pragma once
// An exclusive lock on a file, shared by every process that opens the same
// path. Built on flock(), whose lock belongs to the open file description, so
// it also excludes a second holder inside this process and does not drop when
// some other descriptor of the file is closed (as fcntl locks do).
#include "core/error/platform_errors.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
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

    // Opens (creating, never truncating) the file and waits for the lock while
    // the calling thread's event loop keeps running. Each try runs on a worker
    // and never blocks there; between tries the caller pauses on a timer. So no
    // worker is left waiting on a lock that is never released, which would keep
    // the process from exiting (the thread pool is drained at exit).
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
    static constexpr std::chrono::milliseconds kFirstPause{2};
    static constexpr std::chrono::milliseconds kLongestPause{50};

    explicit FileLock(int fd) : fd_(fd) {}
    // The locked descriptor; without `wait`, -1 while another holder keeps the lock.
    static int lockDescriptor(const QString& path, bool wait);
    int fd_ = -1;
};

}  // namespace verdane
