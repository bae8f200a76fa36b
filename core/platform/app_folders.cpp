#include "core/platform/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace verdane {
namespace {

QString ensured(const QString& path) {
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

QString homeOverride(const char* child) {
    const QString home = qEnvironmentVariable("VERDANE_HOME");
    if (home.isEmpty()) {
        return {};
    }
    return ensured(QDir(home).filePath(QString::fromLatin1(child)));
}

}  // namespace

QString AppFolders::documents() {
    if (QString path = homeOverride("documents"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString AppFolders::applicationSupport() {
    if (QString path = homeOverride("support"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppFolders::cache() {
    if (QString path = homeOverride("cache"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString AppFolders::temporary() {
    if (QString path = homeOverride("temp"); !path.isEmpty()) {
        return path;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

}  // namespace verdane
