#pragma once
// Names a failed request with a diagnostic code, a coarse cause and the
// transport's error number, and reads why a secure connection failed.
#include "core/network/http/http_client_exception.h"

#include <QString>

#include <exception>
#include <optional>

namespace verdane {

struct NetworkErrorClassification {
    // "cancel", "dns", "socket", "timeout", "tls", "certificate", "format" or "other".
    QString cause;
    QString code;
    std::optional<qint64> osCode;

    bool operator==(const NetworkErrorClassification&) const = default;
};

NetworkErrorClassification classifyNetworkError(const HttpClientException& failure);

// The TLS reason of a transport error that carries certificate flags or a
// secure-channel code; nullopt for any other error.
std::optional<QString> tlsFailureReason(const std::exception_ptr& error);

}  // namespace verdane
