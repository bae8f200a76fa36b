/*
 * Maps one result of a connection check to what the page shows for it: a stage label, and advice
 * when the result did not pass. Both functions walk a chain of tests and return at the first
 * match, so the order of the tests decides whenever a result fits more than one.
 */
#include "core/widgets/diagnostics/diagnostic_advice.h"

#include "core/diagnostics/diagnostic_text.h"

namespace verdane {

DiagnosticPageText diagnosticStage(const NetworkDiagnostic& result) {
    using T = DiagnosticPageText;
    // Tested before the method, so a clock result gets the clock label even if its method is DNS,
    // TCP or TLS.
    if (result.code == QLatin1String("CLOCK_DIFFERENCE")) {
        return T::stageClock;
    }
    if (result.method == QLatin1String("DNS")) {
        return T::stageDns;
    }
    if (result.method == QLatin1String("TCP")) {
        return T::stageTcp;
    }
    if (result.method == QLatin1String("TLS")) {
        return T::stageTls;
    }
    return T::stageOther;
}

QString diagnosticAdvice(const QLocale& locale, const NetworkDiagnostic& result) {
    using T = DiagnosticPageText;
    const QString& code = result.code;
    // An empty status never equals 404, so a result without a status goes on to the code tests.
    if (result.status == 404 && result.route == QLatin1String("/api/diagnostics/ping")) {
        return diagnosticPageText(locale, T::adviceNoPing);
    }
    // The status outranks the code: 503 with NET_RESPONSE_INVALID gets the service advice, not the
    // response advice.
    if (result.status && *result.status >= 500) {
        return diagnosticPageText(locale, T::adviceService);
    }
    if (code == QLatin1String("NET_DNS_FAILED")) {
        return dnsConnectionHelp(locale);
    }
    if (code == QLatin1String("NET_TLS_HANDSHAKE") || code == QLatin1String("NET_CERTIFICATE_REJECTED")) {
        return diagnosticPageText(locale, T::adviceSecurity);
    }
    if (code == QLatin1String("CLOCK_DIFFERENCE")) {
        return diagnosticPageText(locale, T::adviceClock);
    }
    static const QStringList slow{"NET_CONNECT_TIMEOUT", "NET_RECEIVE_TIMEOUT", "NET_SEND_TIMEOUT",
                                  "NET_RESPONSE_TIMEOUT"};
    if (slow.contains(code)) {
        return diagnosticPageText(locale, T::adviceSlow);
    }
    if (code == QLatin1String("NET_TRANSPORT_UNAVAILABLE")) {
        return diagnosticPageText(locale, T::adviceComponent);
    }
    if (code == QLatin1String("NET_RESPONSE_INVALID")) {
        return diagnosticPageText(locale, T::adviceResponse);
    }
    return diagnosticPageText(locale, T::adviceGeneral);
}

}  // namespace verdane
