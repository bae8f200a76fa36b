#pragma once
#include <string>

namespace verdane::test_service {

// Whether a route of `routeMethod` answers a request of `requestMethod`:
// GET routes answer HEAD too, and httplib leaves the body out.
inline bool answersMethod(const std::string& routeMethod, const std::string& requestMethod) {
    return routeMethod == requestMethod || (routeMethod == "GET" && requestMethod == "HEAD");
}

}  // namespace verdane::test_service
