#pragma once
// The sign-in state every page watches.
#include "core/error/failure.h"
#include "features/auth/domain/user_info.h"

#include <QString>

#include <optional>

namespace verdane {

struct AuthState {
    bool isLoading = false;
    bool isLoggedIn = false;
    std::optional<UserInfo> userInfo;
    std::optional<Failure> failure;
    // "auth_verification_code_sent" or "auth_reset_password_success"; empty when none.
    QString verificationMessage;

    bool operator==(const AuthState&) const = default;
};

}  // namespace verdane
