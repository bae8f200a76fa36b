#include "core/localization/resource_json.h"

#include "core/error/platform_errors.h"

#include <QFile>

// Resources of a static library are only registered when something asks for them.
static void registerLocalizationResources() { Q_INIT_RESOURCE(l10n); }

namespace verdane {

Json readResourceJson(const QString& path) {
    static const bool registered = (registerLocalizationResources(), true);
    Q_UNUSED(registered);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StateError(QStringLiteral("Missing resource ") + path);
    }
    const QByteArray bytes = file.readAll();
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        throw StateError(QStringLiteral("Unreadable resource ") + path + QStringLiteral(": ") +
                         QString::fromUtf8(e.what()));
    }
}

}  // namespace verdane
