/*
 * Checks an id first and encodes it only when it passes.
 */
#include "core/network/api/api_path_segment.h"

#include "core/error/app_exceptions.h"

#include <QUrl>

#include <algorithm>

namespace verdane {

QString apiPathSegment(const QString& id) {
    const bool control =
        std::any_of(id.begin(), id.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || control) {
        throw ValidationException(QStringLiteral("请求路径中的标识无效，请求未发送"));
    }
    // QUrl leaves "." as it is unless told otherwise, hence the third argument: "v1.2/a" becomes
    // "v1%2E2%2Fa". The result is pure ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), QByteArrayLiteral(".")));
}

}  // namespace verdane
