#pragma once
// Who a request acts for: the user id of the access token in its
// "Authorization: Bearer ..." header, when that token was issued by this
// service, is intact, unexpired and belongs to a live session at its current
// generation. Endpoints of every feature identify their user with it.
#include "service_request.h"

#include <optional>
#include <string>

namespace verdane::test_service {

std::optional<std::string> sessionUser(const ServiceRequest& request);

}  // namespace verdane::test_service
