#pragma once
// Keys of a request's extra data, through which the interceptors, the transport
// and the feature services talk to each other about one request.
#include <QString>
#include <QVariantMap>

namespace verdane::requestExtra {

// The user id the caller acts for (text).
inline const QString expectedUserId = QStringLiteral("expectedUserId");
// true: the retry step never repeats the request.
inline const QString disableRetry = QStringLiteral("disableRetry");
// The session context key the authorization step sent the request for (text or null).
inline const QString authenticatedContext = QStringLiteral("authenticatedContext");
// true on the authorization step's single replay after a 401.
inline const QString authRetried = QStringLiteral("authRetried");
// An upper-case code of a request stopped on this device.
inline const QString localDiagnosticCode = QStringLiteral("localDiagnosticCode");
// false: the transport leaves decompression off and asks for "identity".
inline const QString nativeAutoDecompress = QStringLiteral("nativeAutoDecompress");
// The availability step's order number of the request (integer).
inline const QString verdaneConnectivityOrder = QStringLiteral("verdaneConnectivityOrder");
// The diagnostic step's running stopwatch.
inline const QString diagnosticStopwatch = QStringLiteral("diagnosticStopwatch");
// The diagnostics event recorded for the request.
inline const QString networkDiagnostic = QStringLiteral("networkDiagnostic");

// True when the extra data holds `key` with exactly the boolean `expected`.
bool holdsBool(const QVariantMap& extra, const QString& key, bool expected);

}  // namespace verdane::requestExtra
