/*
 * Writes the request records as JSON objects for the sign-in endpoints. Texts pass through
 * json::toStd, optional ones through optionalText, and the session value goes in as the caller set
 * it. Nothing is checked or trimmed here.
 */
#include "features/auth/domain/auth_requests.h"

namespace verdane {
namespace {

Json optionalText(const std::optional<QString>& value) { return value ? Json(json::toStd(*value)) : Json(); }

}  // namespace

// The wire text for registration is "register", a reserved word in C++ that no enumerator can be
// named.
QString verificationCodeTypeText(VerificationCodeType type) {
    switch (type) {
        case VerificationCodeType::registration:
            return QStringLiteral("register");
        case VerificationCodeType::login:
            return QStringLiteral("login");
        case VerificationCodeType::resetPassword:
            return QStringLiteral("resetPassword");
    }
    // Reached only by a value outside the three enumerators. The switch has no default branch, so
    // a compiler can warn when a new enumerator has no case.
    return QStringLiteral("login");
}

// A braced list whose items are all pairs starting with a text becomes a JSON object, not an
// array. An item of another shape would silently turn the whole body into an array.
Json LoginRequest::toJson() const {
    return Json{{"phoneNumber", json::toStd(phoneNumber)},
                {"password", json::toStd(password)},
                {"deviceId", optionalText(deviceId)},
                {"session", session}};
}

Json LoginByCodeRequest::toJson() const {
    return Json{{"phoneNumber", json::toStd(phoneNumber)}, {"code", json::toStd(code)}, {"session", session}};
}

Json RegisterRequest::toJson() const {
    return Json{{"phoneNumber", json::toStd(phoneNumber)},
                {"code", json::toStd(code)},
                {"password", optionalText(password)},
                {"username", optionalText(username)},
                {"email", optionalText(email)},
                {"invitationCode", optionalText(invitationCode)},
                {"session", session}};
}

Json SendVerificationCodeRequest::toJson() const {
    return Json{{"phoneNumber", json::toStd(phoneNumber)},
                {"codeType", json::toStd(verificationCodeTypeText(codeType))}};
}

Json ResetPasswordRequest::toJson() const {
    return Json{{"phoneNumber", json::toStd(phoneNumber)},
                {"code", json::toStd(code)},
                {"newPassword", json::toStd(newPassword)}};
}

}  // namespace verdane
