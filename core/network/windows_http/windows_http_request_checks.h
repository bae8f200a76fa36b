#pragma once
// The checks and conversions a request passes before it reaches a native
// exchange; each failure is a WindowsHttpError with the transport's own codes.
#include "core/network/http/http_headers.h"
#include "core/network/http/http_request_options.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace verdane {

using OutgoingHeaders = QList<std::pair<QString, QStringList>>;

namespace windowsHttpLimits {
inline constexpr qint64 maxLength = 4294967294;
inline constexpr qsizetype maxBufferedBody = 67108864;
// The code of an answer read whole that grew past the request's bound (stage "read").
inline constexpr qint64 answerTooLarge = -1004;
}  // namespace windowsHttpLimits

// https, a host, no user information, no fragment; the method all upper-case
// letters. Else -1002, "configuration".
void checkTarget(const QUrl& uri, const QString& method);

// Lower-cased names with the texts of each non-null value; -1002, "headers"
// for a bad name, a CR/LF/NUL in a value, or host / transfer-encoding / proxy-authorization.
OutgoingHeaders outgoingHeaders(const HttpHeaders& headers);

// The declared "content-length", if any; -1002, "length" unless it is one decimal 64-bit value.
std::optional<qint64> declaredLength(const OutgoingHeaders& headers);

// Sets (replacing) or removes one header.
void setOutgoingHeader(OutgoingHeaders& headers, const QString& name, QStringList values);
void removeOutgoingHeader(OutgoingHeaders& headers, const QString& name);

// "name: value\r\n" per value, in order.
QString headerLines(const OutgoingHeaders& headers);

// Whole milliseconds, absent or zero giving the default, raised to 1 and capped at 600000.
int timeoutMs(const std::optional<HttpTimeout>& timeout, int defaultMs);
// As timeoutMs, except that zero stays 0: the native side then waits without limit.
int receiveTimeoutMs(const std::optional<HttpTimeout>& timeout, int defaultMs);

}  // namespace verdane
