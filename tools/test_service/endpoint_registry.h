#pragma once
// Endpoints of the service. Each endpoints file registers its routes with a
// static EndpointRegistration, so adding endpoints touches no other file:
//
//   const EndpointRegistration goals{{"GET", "/api/goals", [](const ServiceRequest& request,
//                                                              ServiceContext& context) { ... }}};
//
// Patterns are regular expressions matched against the whole path as sent;
// their groups land in ServiceRequest::captures. A GET endpoint also answers
// HEAD (httplib leaves the body out).
#include "answer.h"
#include "route_method.h"
#include "service_context.h"
#include "service_request.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace verdane::test_service {

using EndpointHandler = std::function<Answer(const ServiceRequest&, ServiceContext&)>;

struct Endpoint {
    std::string method;
    std::string pattern;
    EndpointHandler handler;
};

class EndpointRegistry {
public:
    static EndpointRegistry& global();

    void add(const Endpoint& endpoint);
    // The answer of the first endpoint matching the request; nullopt when none does.
    // Fills request.captures from the matching pattern.
    std::optional<Answer> answer(ServiceRequest& request, ServiceContext& context) const;

private:
    struct Compiled {
        std::string method;
        std::regex pattern;
        EndpointHandler handler;
    };
    std::vector<Compiled> endpoints_;
};

struct EndpointRegistration {
    EndpointRegistration(std::initializer_list<Endpoint> endpoints);
};

}  // namespace verdane::test_service
