#pragma once
// The signed-in user's profile as the service gives it, for features that
// show a part of it (a share card's user name); the "/user" service answers it.
#include "features/auth/domain/auth_response.h"
#include "features/profile/domain/entities/user_profile.h"

#include <QCoroTask>

namespace verdane {

class UserProfileReader {
public:
    virtual ~UserProfileReader() = default;

    // The answer's code is the caller's to check.
    virtual QCoro::Task<ApiResponse<UserProfile>> getUserInfo() = 0;
};

}  // namespace verdane
