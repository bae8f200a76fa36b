/*
 * Gathers licence notices by running the registered sources one after another and joining their
 * lists. The bundled source walks a fixed table of labels and resource paths, reading the files
 * anew at each collection.
 */
#include "app/app_licenses.h"

#include <QFile>

namespace verdane {

QList<LicenseEntry> LicenseRegistry::collect() const {
    QList<LicenseEntry> entries;
    for (const LicenseSource& source : sources_) {
        entries.append(source());
    }
    return entries;
}

const QList<std::pair<QString, QString>>& bundledLicenseAssets() {
    // Built once on the first call, so the returned reference stays valid afterwards.
    static const QList<std::pair<QString, QString>> assets{
        {QStringLiteral("Material Symbols"), QStringLiteral(":/fonts/MaterialSymbolsOutlined-LICENSE.txt")},
        {QStringLiteral("Verdane Assistant font"), QStringLiteral(":/licenses/VerdaneAssistant-NOTICE.txt")},
        {QStringLiteral("Noto Sans CJK"), QStringLiteral(":/fonts/VerdaneShare-LICENSE.txt")},
        {QStringLiteral("Qt"), QStringLiteral(":/licenses/Qt-NOTICE.txt")},
    };
    return assets;
}

LicenseSource bundledLicenseSource() {
    return [] {
        QList<LicenseEntry> entries;
        for (const auto& [label, path] : bundledLicenseAssets()) {
            QFile file(path);
            // A notice that cannot be opened is left out, and the others are still listed.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                continue;
            }
            // Blank lines are kept as empty paragraphs, and a final line break adds one: "a\nb\n"
            // gives "a", "b" and "".
            entries.append({label, QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))});
        }
        return entries;
    };
}

}  // namespace verdane
