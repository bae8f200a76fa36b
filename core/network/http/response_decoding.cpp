/*
 * Decodes a body by its content type. When the caller can do without the data of a successful
 * answer, the top-level scalars are read first and may be the whole result; otherwise the same
 * text goes through the full parser.
 */
#include "core/network/http/response_decoding.h"

#include "core/error/platform_errors.h"
#include "core/network/api/service_envelope.h"
#include "core/network/http/top_scalars.h"

namespace verdane {
namespace {

Json parsedOrThrow(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) {
        throw FormatException(QStringLiteral("The response body is not valid JSON."));
    }
    return std::move(*parsed);
}

}  // namespace

bool isJsonContentType(const QString& contentType) {
    // "Application/JSON; charset=utf-8" becomes "application/json" before the comparison.
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           (mime.contains(QLatin1Char('/')) && mime.endsWith(QLatin1String("+json")));
}

Json decodeJsonBody(const QByteArray& bytes, const std::optional<QString>& contentType, bool skipSucceededData) {
    if (bytes.isEmpty()) {
        return Json();
    }
    if (contentType && isJsonContentType(*contentType)) {
        const std::string_view text(bytes.constData(), size_t(bytes.size()));
        if (skipSucceededData) {
            // The quick walk settles the common answer; whatever it is unsure
            // of gets the full reader's verdict.
            std::optional<Json> members = scanTopScalars(text);
            if (!members) {
                members = readTopScalars(text);
                if (!members) {
                    throw FormatException(QStringLiteral("The response body is not valid JSON."));
                }
            }
            // Only success may drop the nested members. An answer that is not a success is parsed
            // again in full, so its objects and arrays reach the caller.
            if (service_envelope::succeeded(*members)) {
                return std::move(*members);
            }
        }
        return parsedOrThrow(text);
    }
    return Json(QString::fromUtf8(bytes).toStdString());
}

}  // namespace verdane
