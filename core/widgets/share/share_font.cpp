/*
 * Makes the share family name resolve to a CJK font, loading its files from known folders if the
 * font database lacks that family.
 */
#include "core/widgets/share/share_font.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace verdane {
namespace {

const QString shippedFamily = QStringLiteral("Noto Sans CJK SC");
const QStringList fontFiles = {QStringLiteral("NotoSansCJK-Regular.ttc"), QStringLiteral("NotoSansCJK-Bold.ttc")};

// The app's own fonts folder (the installed layout on Windows), then the
// folder of the fonts-noto-cjk package.
QStringList fontFolders() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"),
            QStringLiteral("/usr/share/fonts/opentype/noto")};
}

void registerShippedFiles() {
    for (const QString& file : fontFiles) {
        for (const QString& folder : fontFolders()) {
            const QString path = folder + QLatin1Char('/') + file;
            // The break ends the folder search for this file alone, and a file that exists but
            // fails to load falls through to the next folder.
            if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) {
                break;
            }
        }
    }
}

}  // namespace

void ensureShareFontFamily() {
    // The static initialiser does the work on the first call. The substitution is added even if no
    // file could be registered.
    static const bool ready = [] {
        if (!QFontDatabase::hasFamily(shippedFamily)) {
            registerShippedFiles();
        }
        QFont::insertSubstitution(QString::fromLatin1(shareFontFamily), shippedFamily);
        return true;
    }();
    Q_UNUSED(ready);
}

}  // namespace verdane
