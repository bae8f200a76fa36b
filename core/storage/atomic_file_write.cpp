#include "core/storage/atomic_file_write.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace verdane {

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes, FileAccess access) {
    // An uncommitted QSaveFile removes its temporary file and leaves the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (access == FileAccess::ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        return file.errorString();
    }
    // Space a file system only claims on sync (network and copy-on-write ones)
    // fails here, before the rename; commit() ignores a failed sync.
    if (::fsync(file.handle()) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!file.commit() || file.error() != QFileDevice::NoError) {
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace verdane
