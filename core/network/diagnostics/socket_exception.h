#pragma once
// A failure of a plain socket step (a name look-up or a TCP connection) made
// by the client itself, outside the HTTPS transport.
#include "core/error/platform_errors.h"

#include <optional>

namespace verdane {

class SocketException : public TextFormError {
public:
    explicit SocketException(QString message, std::optional<qint64> osCode = std::nullopt)
        : TextFormError(std::move(message)), osCode_(osCode) {}
    // The operating system's error number, when the failure carries one.
    const std::optional<qint64>& osCode() const { return osCode_; }
    QString toString() const override { return QStringLiteral("SocketException: ") + message(); }

private:
    std::optional<qint64> osCode_;
};

}  // namespace verdane
