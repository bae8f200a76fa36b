#pragma once
// Where the gallery pictures go: build/gallery, made when missing (empty
// when it cannot be made).
#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace verdane::test {

inline QString galleryFolder() {
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../gallery"));
    return QDir().mkpath(folder) ? folder : QString();
}

}  // namespace verdane::test
