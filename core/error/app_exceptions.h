#pragma once
// The application's own exceptions. Every text form is "AppException: " + message.
#include <nlohmann/json.hpp>

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace verdane {

// The JSON value of core/json, named here so that errors sit below it.
using Json = nlohmann::ordered_json;

class AppException : public std::exception {
public:
    explicit AppException(QString message) : message_(std::move(message)) {}
    const QString& message() const { return message_; }
    QString toString() const { return QStringLiteral("AppException: ") + message_; }
    const char* what() const noexcept override;

private:
    QString message_;
    mutable std::string what_;
};

struct ServerExceptionFields {
    std::optional<int> code;
    std::optional<QString> errorCode;
    std::optional<Json> data;
};

// A request the service answered with a failure, or whose answer cannot be used.
class ServerException : public AppException {
public:
    explicit ServerException(QString message, ServerExceptionFields fields = {})
        : AppException(std::move(message)), fields_(std::move(fields)) {}
    const std::optional<int>& code() const { return fields_.code; }
    const std::optional<QString>& errorCode() const { return fields_.errorCode; }
    const std::optional<Json>& data() const { return fields_.data; }

private:
    ServerExceptionFields fields_;
};

#define VERDANE_PLAIN_APP_EXCEPTION(Name) \
    class Name : public AppException {    \
    public:                               \
        using AppException::AppException; \
    }

// A request that did not reach the service or got no answer.
VERDANE_PLAIN_APP_EXCEPTION(NetworkException);
// A failure of local storage.
VERDANE_PLAIN_APP_EXCEPTION(CacheException);
// Not signed in, or the sign-in is no longer valid.
VERDANE_PLAIN_APP_EXCEPTION(UnauthorizedException);
// Input the client refuses before sending it.
VERDANE_PLAIN_APP_EXCEPTION(ValidationException);
// A local processing step that failed.
VERDANE_PLAIN_APP_EXCEPTION(ProcessingException);
// An operation a rule of the service refused, with a message for the user.
VERDANE_PLAIN_APP_EXCEPTION(BusinessException);

#undef VERDANE_PLAIN_APP_EXCEPTION

}  // namespace verdane
