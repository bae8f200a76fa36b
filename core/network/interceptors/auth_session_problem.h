#pragma once
// A failure of the sign-in session store: an upper-case code, a message for
// the user and the HTTP status when the service gave one. It is not one of
// the application exceptions; the authorization step and the auth controller
// translate it.
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace verdane {

class AuthSessionProblem : public std::exception {
public:
    AuthSessionProblem(QString code, QString message, std::optional<int> status = std::nullopt);

    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const std::optional<int>& status() const { return status_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString code_;
    QString message_;
    std::optional<int> status_;
    std::string what_;
};

}  // namespace verdane
