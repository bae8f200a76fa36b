#pragma once
// Turning a response body into the data the caller asked for.
#include "core/json/json.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace verdane {

// application/json, text/json or any "+json" type, parameters ignored.
bool isJsonContentType(const QString& contentType);

// JSON when the content type says so (a FormatException when it does not parse),
// else the body's UTF-8 text as a JSON string; a null document for no bytes.
// With `skipSucceededData`, a successful service envelope comes back without
// its "data" (only its members that are no object or array are kept).
Json decodeJsonBody(const QByteArray& bytes, const std::optional<QString>& contentType,
                    bool skipSucceededData = false);

}  // namespace verdane
