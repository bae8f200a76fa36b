/*
 * Takes an exclusive flock() on a file and holds it for as long as the descriptor stays open.
 * lockDescriptor does the opening and locking for the three ways in: acquireBlocking waits inside
 * flock(), tryAcquire tries once, and acquire repeats non-blocking tries on a worker with timed
 * pauses between them. The resulting FileLock owns the descriptor, and closing it gives the lock
 * up.
 */
#include "core/platform/file_lock.h"

#include "core/error/platform_errors.h"
#include "core/platform/blocking_work.h"

#include <QCoroTimer>
#include <QFile>

#include <algorithm>
#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace verdane {

// The source is left at -1, so its destructor does not close the descriptor that moved here.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

int FileLock::lockDescriptor(const QString& path, bool wait) {
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor, which
    // would hold the lock after release().
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw FileLockError(
            QStringLiteral("Cannot open lock file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
            error);
    }
    int result = 0;
    do {
        result = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (!wait && error == EWOULDBLOCK) {
            return -1;
        }
        throw FileLockError(
            QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))), error);
    }
    return fd;
}

FileLock FileLock::acquireBlocking(const QString& path) { return FileLock(lockDescriptor(path, true)); }

std::optional<FileLock> FileLock::tryAcquire(const QString& path) {
    const int fd = lockDescriptor(path, false);
    if (fd < 0) {
        return std::nullopt;
    }
    return FileLock(fd);
}

QCoro::Task<FileLock> FileLock::acquire(QString path) {
    std::chrono::milliseconds pause = kFirstPause;
    while (true) {
        // The lock travels back owned, so a waiter that never resumes still closes it.
        auto trying = runBlocking([path]() -> std::shared_ptr<FileLock> {
            const int fd = lockDescriptor(path, false);
            return fd < 0 ? nullptr : std::shared_ptr<FileLock>(new FileLock(fd));
        });
        const std::shared_ptr<FileLock> taken = co_await std::move(trying);
        if (taken) {
            co_return std::move(*taken);
        }
        auto waiting = QCoro::sleepFor(pause);
        co_await std::move(waiting);
        // The pauses run 2, 4, 8, 16, 32 and then 50 ms, as 64 is capped.
        pause = std::min(pause * 2, kLongestPause);
    }
}

}  // namespace verdane
