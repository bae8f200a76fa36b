#include "core/platform/file_lock.h"

#include "core/error/platform_errors.h"
#include "core/platform/blocking_work.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace verdane {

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

int FileLock::openDescriptor(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw FileLockError(
            QStringLiteral("Cannot open lock file %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
            error);
    }
    return fd;
}

int FileLock::lockDescriptor(const QString& path) {
    const int fd = openDescriptor(path);
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        throw FileLockError(
            QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))), error);
    }
    return fd;
}

std::optional<FileLock> FileLock::tryAcquire(const QString& path) {
    const int fd = openDescriptor(path);
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return FileLock(fd);
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        return std::nullopt;
    }
    throw FileLockError(QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
                        error);
}

FileLock FileLock::acquireBlocking(const QString& path) { return FileLock(lockDescriptor(path)); }

QCoro::Task<FileLock> FileLock::acquire(QString path) {
    auto locking = runBlocking([path] { return lockDescriptor(path); });
    const int fd = co_await std::move(locking);
    co_return FileLock(fd);
}

}  // namespace verdane
