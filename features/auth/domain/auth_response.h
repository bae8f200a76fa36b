#pragma once
// The account data of a successful login, code login or registration, and
// the generic envelope record of typed answers.
#include "core/json/json.h"

#include <QString>

#include <functional>
#include <optional>

namespace verdane {

struct AuthResponse {
    QString userId;
    QString username;
    std::optional<QString> phoneNumber;
    std::optional<QString> role;
    bool tavixStudent = false;
    QString token;
    qint64 expiresIn = 0;
    QString refreshToken;
    std::optional<Json> authSession;

    // DataFormatException for a missing required field or a field of the wrong type.
    static AuthResponse fromJson(const Json& object);
    // The same nine keys; the session store reads this form.
    Json toJson() const;
    bool operator==(const AuthResponse&) const = default;
};

template <typename T>
struct ApiResponse {
    int code = 0;
    QString message;
    std::optional<T> data;
};

// `code` must be an integer and `message` a text (DataFormatException
// otherwise; with `messageMayBeMissing`, an absent or null message reads as
// empty); the data is ignored.
ApiResponse<Json> readApiResponseWithoutData(const Json& body, bool messageMayBeMissing = false);

}  // namespace verdane
