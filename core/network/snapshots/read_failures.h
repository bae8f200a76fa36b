#pragma once
// How read paths judge a failure: whether the account may no longer read the
// data (its stored copy must go), and whether the failure is passing (a stored
// copy may stay on screen).
#include <exception>

namespace verdane {

// UnauthorizedException; UserApiException with status 401, 403 or 404; ServerException with that code.
bool isReadAccessDenied(const std::exception_ptr& error);

// NetworkException, TimeoutException, ServerException with code >= 500, and
// UserApiException with status >= 500 or, without a status, marked network-unavailable.
bool isTransientReadError(const std::exception_ptr& error);

}  // namespace verdane
