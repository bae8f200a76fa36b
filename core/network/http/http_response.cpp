/*
 * Reads values out of a received response: the body by reference, without a copy, and a header
 * only when it has exactly one value.
 */
#include "core/network/http/http_response.h"

#include "core/error/platform_errors.h"

namespace verdane {

const Json& HttpResponse::json() const {
    // Static, so the returned reference outlives the call.
    static const Json none;
    const auto* document = std::get_if<Json>(&data);
    return document ? *document : none;
}

void HttpResponse::throwNothingRead() { throw StateError(QStringLiteral("The answer was not read")); }

std::optional<QString> HttpResponse::singleHeader(const QString& name) const {
    const QStringList values = header(name);
    if (values.size() != 1) {
        return std::nullopt;
    }
    return values.first();
}

}  // namespace verdane
