/*
 * Writes the partial installer through a pool of one thread, which keeps blocking file calls off
 * the caller's thread and the chunks in order. write() normally returns before its chunk is on
 * disk, so an error can surface in a later write() or in close(). The caller has to await close()
 * to learn how the last chunks fared.
 */
#include "features/updates/infrastructure/update_file_writer.h"

#include "core/network/upload/file_system_exception.h"
#include "core/platform/blocking_work.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace verdane {
namespace {

// Bounds the memory held by chunks that are waiting for a slow disk.
constexpr std::size_t kMostPending = 64;

[[noreturn]] void failed(const char* what, const QString& path, int error) {
    throw FileSystemException(QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)),
                              path);
}

}  // namespace

// Touched only on the writer's thread.
struct UpdateFileWriter::File {
    QString path;
    int fd = -1;
    ~File() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

UpdateFileWriter::UpdateFileWriter() : file_(std::make_shared<File>()) { pool_.setMaxThreadCount(1); }

UpdateFileWriter::~UpdateFileWriter() {
    // Drops the results nobody awaited, errors included, and then waits for the pool to finish.
    pending_.clear();
    pool_.waitForDone();
}

QCoro::Task<> UpdateFileWriter::open(QString path, bool append) {
    auto opening = runBlocking(
        [file = file_, path, append] {
            // Appending continues an earlier partial file; otherwise its old content is discarded.
            const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
            file->path = path;
            file->fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
            if (file->fd < 0) {
                failed("Cannot open the partial installer", path, errno);
            }
        },
        &pool_);
    co_await std::move(opening);
}

QCoro::Task<> UpdateFileWriter::write(QByteArray chunk) {
    pending_.push_back(runBlocking(
        [file = file_, chunk] {
            qsizetype done = 0;
            while (done < chunk.size()) {
                const ssize_t written = ::write(file->fd, chunk.constData() + done, std::size_t(chunk.size() - done));
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                // A write of zero bytes sets no errno, so it is reported as a full disk instead of
                // being retried forever.
                if (written <= 0) {
                    failed("Cannot write the partial installer", file->path, written < 0 ? errno : ENOSPC);
                }
                // The system may take less than asked: after 60 of 100 bytes, the next round
                // writes the remaining 40.
                done += written;
            }
        },
        &pool_));
    while (pending_.size() > kMostPending) {
        QCoro::Task<> oldest = std::move(pending_.front());
        // Removed before the await, so a chunk that throws is not awaited again.
        pending_.pop_front();
        co_await std::move(oldest);
    }
}

QCoro::Task<> UpdateFileWriter::close() {
    while (!pending_.empty()) {
        QCoro::Task<> oldest = std::move(pending_.front());
        pending_.pop_front();
        co_await std::move(oldest);
    }
    auto closing = runBlocking(
        [file = file_] {
            // Cleared before closing, so that File's destructor cannot close the same descriptor
            // number a second time, even when ::close fails.
            const int fd = std::exchange(file->fd, -1);
            if (fd >= 0 && ::close(fd) != 0) {
                failed("Cannot close the partial installer", file->path, errno);
            }
        },
        &pool_);
    co_await std::move(closing);
}

}  // namespace verdane
