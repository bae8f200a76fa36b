#pragma once
// An exclusive lock on a file, shared by every process that opens the same
// path. Built on flock(), whose lock belongs to the open file description, so
// it also excludes a second holder inside this process and does not drop when
// some other descriptor of the file is closed (as fcntl locks do).
#include <QCoroTask>
#include <QString>

namespace verdane {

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

    bool held() const { return fd_ >= 0; }
    // Closes the file, which releases the lock. Also done by the destructor.
    void release();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    static int lockDescriptor(const QString& path);
    int fd_ = -1;
};

}  // namespace verdane
