/*
 * Turns transport errors into client failures, choosing the kind by code and looking at the stage
 * only for the timeout code 12002. convertedTransportError picks out the transport errors and
 * hands them to windowsHttpFailure, which keeps the original error inside the result.
 */
#include "core/network/windows_http/windows_http_failure.h"

#include "core/network/windows_http/windows_http_request_checks.h"

#include <array>

namespace verdane {

namespace {

// WinHTTP secure-channel and certificate errors.
constexpr std::array<qint64, 8> kCertificateCodes{12037, 12038, 12045, 12057, 12169, 12170, 12175, 12179};

}  // namespace

HttpFailureKind windowsHttpFailureKind(const WindowsHttpError& error) {
    const qint64 code = error.code();
    if (code == 12017) {
        return HttpFailureKind::cancel;
    }
    // The connection was fine; the answer was not one the client takes.
    if (code == windowsHttpLimits::answerTooLarge) {
        return HttpFailureKind::unknown;
    }
    // 12002 at "connect" gives connectionTimeout and at "send" sendTimeout; any other stage, such
    // as "read", counts as receiveTimeout.
    if (code == 12002) {
        if (error.stage() == QLatin1String("connect")) {
            return HttpFailureKind::connectionTimeout;
        }
        if (error.stage() == QLatin1String("send")) {
            return HttpFailureKind::sendTimeout;
        }
        return HttpFailureKind::receiveTimeout;
    }
    if (std::find(kCertificateCodes.begin(), kCertificateCodes.end(), code) != kCertificateCodes.end()) {
        return HttpFailureKind::badCertificate;
    }
    // Any code not matched above ends here, so a certificate code left out of the list is reported
    // as a connection failure.
    return HttpFailureKind::connectionError;
}

HttpClientException windowsHttpFailure(const WindowsHttpError& error, HttpRequestOptions requestOptions) {
    const QString message =
        QStringLiteral("Windows HTTPS request failed (%1, %2).").arg(QString::number(error.code()), error.stage());
    return HttpClientException(windowsHttpFailureKind(error), std::move(requestOptions), message,
                               std::make_exception_ptr(error));
}

std::exception_ptr convertedTransportError(std::exception_ptr error, const HttpRequestOptions& requestOptions) {
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The pointer must not be
        // null.
        std::rethrow_exception(error);
    } catch (const WindowsHttpError& transport) {
        return std::make_exception_ptr(windowsHttpFailure(transport, requestOptions));
    } catch (...) {
        return error;
    }
}

}  // namespace verdane
