#pragma once
// A small tmpfs of the test's own that it can fill to the last page, to see
// what a really full disk does to the app's writes. Mounting needs root (or the
// mount capability); without it the test skips:
//
//   FullFilesystem disk;
//   SKIP_WITHOUT_FULL_FILESYSTEM(disk);
//   ... write the old state under disk.path() ...
//   disk.fill();       // no page left
//   ... the write fails, the old state is still whole ...
//   disk.release();    // space back
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace verdane::test {

class FullFilesystem {
public:
    static constexpr qint64 kPage = 4096;

    explicit FullFilesystem(qint64 bytes = 64 * 1024) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(mountPoint_.path()).constData(), "tmpfs", 0, options.constData()) == 0) {
            mounted_ = true;
        } else {
            whyNot_ = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    ~FullFilesystem() {
        if (mounted_) {
            ::umount2(QFile::encodeName(mountPoint_.path()).constData(), MNT_DETACH);
        }
    }
    FullFilesystem(const FullFilesystem&) = delete;
    FullFilesystem& operator=(const FullFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const QString& whyNot() const { return whyNot_; }
    QString path() const { return mountPoint_.path(); }
    QString filePath(const QString& name) const { return QDir(path()).filePath(name); }

    // Takes all free space but `freeBytes` (rounded up to whole pages) with one filler file.
    void fill(qint64 freeBytes = 0) {
        release();
        const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const QByteArray block(kPage, 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
            if (written <= 0) {
                break;
            }
            size += written;
        }
        const qint64 pages = (freeBytes + kPage - 1) / kPage;
        ASSERT_EQ(::ftruncate(fd, std::max<qint64>(0, (size / kPage - pages) * kPage)), 0);
        ::close(fd);
        ASSERT_LE(freePages(), pages + 1);
    }
    void release() { QFile::remove(fillerPath()); }

    qint64 freePages() const {
        struct statvfs info {};
        ::statvfs(QFile::encodeName(path()).constData(), &info);
        return qint64(info.f_bavail) * qint64(info.f_frsize) / kPage;
    }

private:
    QString fillerPath() const { return filePath(QStringLiteral(".filler")); }

    QTemporaryDir mountPoint_;
    bool mounted_ = false;
    QString whyNot_;
};

#define SKIP_WITHOUT_FULL_FILESYSTEM(disk)                                                                   \
    if (!(disk).mounted()) {                                                                                 \
        GTEST_SKIP() << "needs a tmpfs of its own to fill (run as root): " << (disk).whyNot().toStdString(); \
    }

}  // namespace verdane::test
