#pragma once
// A failed call of the service: the message for the user, the service's error
// code ("NETWORK_UNAVAILABLE" when no envelope came back), the HTTP status, the
// failure envelope's data, and whether no response arrived at all.
#include "core/json/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace verdane {

struct UserApiExceptionFields {
    std::optional<QString> errorCode;
    std::optional<int> statusCode;
    std::optional<Json> data;
    bool networkUnavailable = false;
};

class UserApiException : public std::exception {
public:
    explicit UserApiException(QString message, UserApiExceptionFields fields = {})
        : message_(std::move(message)), fields_(std::move(fields)), what_(message_.toStdString()) {}

    const QString& message() const { return message_; }
    const std::optional<QString>& errorCode() const { return fields_.errorCode; }
    const std::optional<int>& statusCode() const { return fields_.statusCode; }
    const std::optional<Json>& data() const { return fields_.data; }
    bool networkUnavailable() const { return fields_.networkUnavailable; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    UserApiExceptionFields fields_;
    std::string what_;
};

}  // namespace verdane
