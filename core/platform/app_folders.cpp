#include "core/platform/app_folders.h"

#include "core/platform/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

namespace verdane {
namespace {

// Whose a folder is: the app's own are made private (0700, and what an earlier
// version left in them too, once per process); the user's Documents and the
// system's temporary folder are shared and keep their modes.
enum class Owner { app, shared };

bool firstUseInProcess(const QString& path) {
    static QMutex mutex;
    static QSet<QString> seen;
    QMutexLocker lock(&mutex);
    if (seen.contains(path)) {
        return false;
    }
    seen.insert(path);
    return true;
}

QString ensured(const QString& path, Owner owner) {
    const QString clean = QDir::cleanPath(path);
    const bool created = !QFileInfo::exists(clean) && QDir().mkpath(clean);
    if (owner == Owner::app && (firstUseInProcess(clean) || created)) {
        keepPrivate(clean);
    }
    return clean;
}

QString homeOverride(const char* child) {
    const QString home = qEnvironmentVariable("VERDANE_HOME");
    if (home.isEmpty()) {
        return {};
    }
    return ensured(QDir(home).filePath(QString::fromLatin1(child)), Owner::app);
}

}  // namespace

QString AppFolders::documents() {
    if (QString path = homeOverride("documents"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), Owner::shared);
}

QString AppFolders::applicationSupport() {
    if (QString path = homeOverride("support"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), Owner::app);
}

QString AppFolders::cache() {
    if (QString path = homeOverride("cache"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), Owner::app);
}

QString AppFolders::temporary() {
    if (QString path = homeOverride("temp"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::TempLocation), Owner::shared);
}

}  // namespace verdane
