#pragma once
// Who a request acts for: the user id of the access token in its
// "Authorization: Bearer ..." header, when that token was issued by this
// service, is intact, unexpired and belongs to a live session at its current
// generation. Endpoints of every feature identify their user with it.
#include "answer.h"
#include "service_request.h"

#include <optional>
#include <string>

namespace verdane::test_service {

std::optional<std::string> sessionUser(const ServiceRequest& request);

// The answer to a request without a user, a 401 whose code says whether a
// refresh can help. Only a token of a session that has ended gets
// "AUTH_SESSION_INVALID" (the client then signs out at once). A token that
// expired or was renewed gets "AUTH_TOKEN_EXPIRED", and a token this service
// cannot read (none at all, or one signed before the service restarted)
// "AUTH_TOKEN_INVALID": with either the client renews the token and repeats
// the request, and the refresh endpoint decides whether the session lives.
Answer refusedSession(const ServiceRequest& request);

}  // namespace verdane::test_service
