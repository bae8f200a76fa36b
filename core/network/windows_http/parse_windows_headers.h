#pragma once
// Reads the transport's raw response head (status line, then CRLF header lines).
#include "core/network/http/http_response.h"

#include <QString>

#include <optional>

namespace verdane {

// Lower-cased names, trimmed values, several lines of one name in order. A
// "content-length" whose comma-separated parts are not all the same decimal
// number fails with DataFormatException (windowsResponseLength); otherwise it
// becomes that one number.
HttpResponseHeaders parseWindowsHeaders(const QString& raw);

// The trimmed value of the header `name` (any case) when it is given exactly
// once, as HttpResponse::singleHeader would read it after parsing; cheaper
// than parsing all of them.
std::optional<QString> windowsSingleHeader(const QString& raw, const QString& name);

// The status line's reason: "HTTP/1.1 404 Not Found" gives "Not Found".
QString windowsStatusMessage(const QString& raw);

}  // namespace verdane
