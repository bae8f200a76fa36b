/*
 * Turns registered routes into compiled patterns and answers a request with the first route, in
 * order of registration, whose method and whole path both fit.
 */
#include "endpoint_registry.h"

namespace verdane::test_service {

EndpointRegistry& EndpointRegistry::global() {
    // Built on first call, so a static EndpointRegistration in another source file can add to it
    // during static initialisation, whatever order the files are initialised in.
    static EndpointRegistry registry;
    return registry;
}

void EndpointRegistry::add(const Endpoint& endpoint) {
    endpoints_.push_back({endpoint.method, std::regex(endpoint.pattern), endpoint.handler});
}

std::optional<Answer> EndpointRegistry::answer(ServiceRequest& request, ServiceContext& context) const {
    for (const auto& endpoint : endpoints_) {
        std::smatch match;
        if (!answersMethod(endpoint.method, request.method) ||
            !std::regex_match(request.path, match, endpoint.pattern)) {
            continue;
        }
        request.captures.clear();
        // Group 0 is the whole path, so captures start from group 1.
        for (std::size_t i = 1; i < match.size(); ++i) {
            request.captures.push_back(match[i].str());
        }
        return endpoint.handler(request, context);
    }
    return std::nullopt;
}

EndpointRegistration::EndpointRegistration(std::initializer_list<Endpoint> endpoints) {
    for (const auto& endpoint : endpoints) {
        EndpointRegistry::global().add(endpoint);
    }
}

}  // namespace verdane::test_service
