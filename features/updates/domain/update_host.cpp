/*
 * Turns a host description into a QVariantMap and back, refusing a value of the wrong type instead
 * of letting QVariant convert it.
 */
#include "features/updates/domain/update_host.h"

#include "core/error/platform_errors.h"

namespace verdane {
namespace {

QString requiredText(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QString::fromLatin1(key));
    // Tested before toString(), which would also turn a number into text. A missing key gives an
    // invalid QVariant and fails here too.
    if (value.typeId() != QMetaType::QString) {
        throw TypeError(QStringLiteral("update host: \"%1\" is not a text").arg(QString::fromLatin1(key)));
    }
    return value.toString();
}

qint64 requiredInteger(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QString::fromLatin1(key));
    // Both widths count as integers. A double 7.0 or the text "7" is refused, although
    // toLongLong() could convert either.
    if (value.typeId() != QMetaType::Int && value.typeId() != QMetaType::LongLong) {
        throw TypeError(QStringLiteral("update host: \"%1\" is not an integer").arg(QString::fromLatin1(key)));
    }
    return value.toLongLong();
}

}  // namespace

UpdateHost UpdateHost::fromJson(const QVariantMap& map) {
    return UpdateHost{
        .platform = requiredText(map, "platform"),
        .architecture = requiredText(map, "architecture"),
        .packageName = requiredText(map, "packageName"),
        .version = requiredText(map, "version"),
        .channel = requiredText(map, "channel"),
        .build = requiredInteger(map, "build"),
        .systemVersion = requiredInteger(map, "systemVersion"),
    };
}

// Uses the keys that fromJson() requires, and the qint64 members are stored as LongLong, so the
// result can be read back.
QVariantMap UpdateHost::toJson() const {
    return {{QStringLiteral("platform"), platform},   {QStringLiteral("architecture"), architecture},
            {QStringLiteral("packageName"), packageName}, {QStringLiteral("version"), version},
            {QStringLiteral("channel"), channel},     {QStringLiteral("build"), build},
            {QStringLiteral("systemVersion"), systemVersion}};
}

// The comparison is case-sensitive: "android" is not supported.
bool UpdateHost::supported() const {
    return platform == QLatin1String("ANDROID") || platform == QLatin1String("WINDOWS") ||
           platform == QLatin1String("MACOS");
}

}  // namespace verdane
