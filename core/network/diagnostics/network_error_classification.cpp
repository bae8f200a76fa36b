/*
 * Maps a failed HTTP call to a cause and a code for diagnostics, and names the reason of a failed
 * TLS handshake. classifyNetworkError tries its rules from the most specific to the most general:
 * cancellation, transport code, local code, rejected certificate, socket error and finally the
 * failure kind. The helpers return nothing when they have no rule, which hands the failure on to
 * the next test. tlsFailureReason works separately, from the underlying exception alone.
 */
#include "core/network/diagnostics/network_error_classification.h"

#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/network/api/request_extra.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/windows_http/windows_http_error.h"

namespace verdane {
namespace {

// WinHTTP codes and secure-failure flags the rules look at.
constexpr qint64 kNameNotResolved = 12007;
constexpr qint64 kCannotConnect = 12029;
constexpr qint64 kConnectionError = 12030;
// The negative numbers lie outside WinHTTP's own range, which starts at 12000, so they cannot
// collide with one of its codes.
constexpr qint64 kLibraryUnavailable = -1000;
constexpr qint64 kAnswerTooLarge = -1004;
constexpr qint64 kCertificateDateInvalid = 12037;
constexpr qint64 kCertificateNameInvalid = 12038;
constexpr qint64 kUnknownAuthority = 12045;
// The flags are bits and several may be set at once, so they are tested with a mask, unlike the
// codes above.
constexpr qint64 kFlagInvalidAuthority = 0x08;
constexpr qint64 kFlagNameInvalid = 0x10;
constexpr qint64 kFlagDateInvalid = 0x20;

// formatError matters only for kinds without a code of their own: a badResponse stays HTTP_ERROR
// even when a FormatException is attached. Without a default branch the compiler can warn when a
// new kind is not handled.
QString codeOfKind(HttpFailureKind kind, bool formatError) {
    switch (kind) {
        case HttpFailureKind::connectionTimeout:
            return QStringLiteral("NET_CONNECT_TIMEOUT");
        case HttpFailureKind::sendTimeout:
            return QStringLiteral("NET_SEND_TIMEOUT");
        case HttpFailureKind::receiveTimeout:
            return QStringLiteral("NET_RECEIVE_TIMEOUT");
        case HttpFailureKind::badResponse:
            return QStringLiteral("HTTP_ERROR");
        case HttpFailureKind::connectionError:
            return QStringLiteral("NET_CONNECTION_FAILED");
        case HttpFailureKind::cancel:
        case HttpFailureKind::badCertificate:
        case HttpFailureKind::unknown:
            break;
    }
    return formatError ? QStringLiteral("NET_RESPONSE_INVALID") : QStringLiteral("NET_UNKNOWN");
}

// These codes outrank the failure kind: a receiveTimeout that carries 12030 is reported as
// NET_CONNECTION_RESET. Other codes return nothing and leave the decision to the later rules.
std::optional<NetworkErrorClassification> byTransportCode(const WindowsHttpError& error) {
    const auto classified = [&](const char* cause, const char* code) {
        return NetworkErrorClassification{QString::fromLatin1(cause), QString::fromLatin1(code), error.code()};
    };
    switch (error.code()) {
        case kNameNotResolved:
            return classified("dns", "NET_DNS_FAILED");
        case kCannotConnect:
            return classified("socket", "NET_CONNECTION_FAILED");
        case kConnectionError:
            return classified("socket", "NET_CONNECTION_RESET");
        case kLibraryUnavailable:
            return classified("other", "NET_TRANSPORT_UNAVAILABLE");
        case kAnswerTooLarge:
            return classified("format", "NET_RESPONSE_INVALID");
        default:
            return std::nullopt;
    }
}

// The rules of a failed plain socket step, by its error number or its message.
std::optional<NetworkErrorClassification> bySocketError(const SocketException& error) {
    const std::optional<qint64> os = error.osCode();
    // Lower-casing once lets the searches below ignore the case of the message.
    const QString message = error.message().toLower();
    const auto classified = [&](const char* cause, const char* code) {
        return NetworkErrorClassification{QString::fromLatin1(cause), QString::fromLatin1(code), os};
    };
    // An absent number equals none of these values, so an error without one is judged by its text
    // alone. Number or text suffices, and the first matching rule wins.
    if ((os && (*os == 11001 || *os == 11002 || *os == 11004)) ||
        message.contains(QLatin1String("failed host lookup")) ||
        message.contains(QLatin1String("name or service not known")) ||
        message.contains(QLatin1String("nodename nor servname"))) {
        return classified("dns", "NET_DNS_FAILED");
    }
    if (os == 10061 || message.contains(QLatin1String("connection refused"))) {
        return classified("socket", "NET_CONNECTION_REFUSED");
    }
    if (os == 10054 || message.contains(QLatin1String("connection reset"))) {
        return classified("socket", "NET_CONNECTION_RESET");
    }
    if (os == 10060) {
        return classified("timeout", "NET_CONNECT_TIMEOUT");
    }
    return std::nullopt;
}

}  // namespace

NetworkErrorClassification classifyNetworkError(const HttpClientException& failure) {
    const WindowsHttpError* transport = failure.errorAs<WindowsHttpError>();
    const SocketException* socket = failure.errorAs<SocketException>();
    std::optional<qint64> osCode = transport ? std::optional(transport->code()) : std::nullopt;
    if (socket) {
        // A socket error's number replaces the transport's, even if it is empty.
        osCode = socket->osCode();
    }

    // Comes before the transport code, since a cancelled request may carry one too and would
    // otherwise look like a network failure.
    if (failure.kind() == HttpFailureKind::cancel) {
        return {QStringLiteral("cancel"), QStringLiteral("REQUEST_CANCELLED"), osCode};
    }
    if (transport) {
        if (auto classified = byTransportCode(*transport)) {
            return *classified;
        }
    }
    const QVariant localCode = failure.requestOptions().extra.value(requestExtra::localDiagnosticCode);
    // Only a text counts as a local code. If safeCode rejects it, the general CLIENT_LOCAL_FAILURE
    // takes its place, so the failure is still marked as local.
    if (localCode.typeId() == QMetaType::QString) {
        return {QStringLiteral("other"),
                safeCode(localCode.toString()).value_or(QStringLiteral("CLIENT_LOCAL_FAILURE")), osCode};
    }
    if (failure.kind() == HttpFailureKind::badCertificate) {
        return {QStringLiteral("certificate"), QStringLiteral("NET_CERTIFICATE_REJECTED"), osCode};
    }
    if (socket) {
        if (auto classified = bySocketError(*socket)) {
            return *classified;
        }
    }
    const bool formatError = failure.errorAs<FormatException>() != nullptr;
    const QString code = codeOfKind(failure.kind(), formatError);
    QString cause = QStringLiteral("other");
    // The attached error decides the cause before the code does. A receiveTimeout alone gives
    // "timeout", but with an unmatched SocketException the cause is "socket" and the code remains
    // NET_RECEIVE_TIMEOUT.
    if (socket) {
        cause = QStringLiteral("socket");
    } else if (formatError) {
        cause = QStringLiteral("format");
    } else if (code.endsWith(QLatin1String("TIMEOUT"))) {
        cause = QStringLiteral("timeout");
    }
    return {cause, code, osCode};
}

std::optional<QString> tlsFailureReason(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        // Rethrowing is how the concrete type is recovered from the pointer; errors of other types
        // end in the catch-all and give no reason.
        std::rethrow_exception(error);
    } catch (const WindowsHttpError& transport) {
        const qint64 flags = transport.secureFlags();
        const qint64 code = transport.code();
        // Only one reason is returned, so the order ranks them: name, then date, then issuer.
        // Flags 0x30 hold both the name and the date bit and give "hostname_mismatch".
        if ((flags & kFlagNameInvalid) != 0 || code == kCertificateNameInvalid) {
            return QStringLiteral("hostname_mismatch");
        }
        if ((flags & kFlagDateInvalid) != 0 || code == kCertificateDateInvalid) {
            return QStringLiteral("date_invalid");
        }
        if ((flags & kFlagInvalidAuthority) != 0 || code == kUnknownAuthority) {
            return QStringLiteral("issuer_missing");
        }
        // Bits without a rule of their own still show that verification failed.
        if (flags != 0) {
            return QStringLiteral("verification_failed");
        }
        // With no flag set, the code alone must tell. A failure such as 12029 is not about TLS and
        // gives no reason.
        switch (code) {
            case 12057:
            case 12169:
            case 12170:
            case 12175:
            case 12179:
                return QStringLiteral("verification_failed");
            default:
                return std::nullopt;
        }
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace verdane
