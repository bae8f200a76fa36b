#include "core/network/http/response_decoding.h"

#include "core/error/platform_errors.h"

namespace verdane {

bool isJsonContentType(const QString& contentType) {
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           (mime.contains(QLatin1Char('/')) && mime.endsWith(QLatin1String("+json")));
}

Json decodeJsonBody(const QByteArray& bytes, const std::optional<QString>& contentType) {
    if (bytes.isEmpty()) {
        return Json();
    }
    if (contentType && isJsonContentType(*contentType)) {
        auto parsed = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (!parsed) {
            throw FormatException(QStringLiteral("The response body is not valid JSON."));
        }
        return std::move(*parsed);
    }
    return Json(QString::fromUtf8(bytes).toStdString());
}

}  // namespace verdane
