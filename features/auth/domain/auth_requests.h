/*
 * Plain value types between the caller and AuthApiService: the caller fills the fields, and the
 * service posts what toJson returns. They check nothing themselves, so formats and required texts
 * are the caller's concern.
 */
#pragma once
// The bodies of the sign-in requests. JSON keys equal the field names; absent
// optional values are written as null.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

// A new enumerator also needs its text in verificationCodeTypeText, which otherwise falls back to
// "login".
enum class VerificationCodeType { registration, login, resetPassword };
// "register", "login", "resetPassword".
QString verificationCodeTypeText(VerificationCodeType type);

// A session that is never set is a null Json and is sent as null, as is an absent deviceId.
struct LoginRequest {
    QString phoneNumber;
    QString password;
    std::optional<QString> deviceId;
    Json session;
    Json toJson() const;
    bool operator==(const LoginRequest&) const = default;
};

struct LoginByCodeRequest {
    QString phoneNumber;
    QString code;
    Json session;
    Json toJson() const;
    bool operator==(const LoginByCodeRequest&) const = default;
};

// An empty text in an optional field is still sent as a text; only an unset optional becomes null.
struct RegisterRequest {
    QString phoneNumber;
    QString code;
    std::optional<QString> password;
    std::optional<QString> username;
    std::optional<QString> email;
    std::optional<QString> invitationCode;
    Json session;
    Json toJson() const;
    bool operator==(const RegisterRequest&) const = default;
};

// codeType travels as the text from verificationCodeTypeText, not as a number.
struct SendVerificationCodeRequest {
    QString phoneNumber;
    VerificationCodeType codeType = VerificationCodeType::login;
    Json toJson() const;
    bool operator==(const SendVerificationCodeRequest&) const = default;
};

struct ResetPasswordRequest {
    QString phoneNumber;
    QString code;
    QString newPassword;
    Json toJson() const;
    bool operator==(const ResetPasswordRequest&) const = default;
};

}  // namespace verdane
