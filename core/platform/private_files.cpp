#include "core/platform/private_files.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

namespace verdane {
namespace {

bool restrict(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) {
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        return true;
    }
    const mode_t wanted = S_ISDIR(info.st_mode) ? S_IRWXU : (info.st_mode & S_IRWXU);
    return (info.st_mode & 07777) == wanted || ::chmod(name.constData(), wanted) == 0;
}

}  // namespace

bool keepPrivate(const QString& path) {
    // The folder first: from then on nobody else can look inside while the rest is fixed.
    bool all = restrict(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        all = restrict(it.next()) && all;
    }
    return all;
}

}  // namespace verdane
