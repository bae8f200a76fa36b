// The fixture's control API: reset, route scripts, the request log and the
// state documents. Never logged, never scriptable (see TestServer).
#include "endpoint_registry.h"
#include "envelope.h"

#include <stdexcept>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

Json parseBody(const ServiceRequest& request) {
    try {
        return Json::parse(request.body);
    } catch (const Json::parse_error& error) {
        throw std::invalid_argument(std::string("the body is not JSON: ") + error.what());
    }
}

Answer reset(const ServiceRequest&, ServiceContext& context) {
    context.reset();
    return envelopeAnswer(nullptr);
}

// A body of one script document or an array of them; all or none are added.
Answer addScripts(const ServiceRequest& request, ServiceContext& context) {
    const Json body = parseBody(request);
    std::vector<RouteScript> scripts;
    if (body.is_array()) {
        for (const auto& document : body) {
            scripts.push_back(RouteScript::fromJson(document));
        }
    } else {
        scripts.push_back(RouteScript::fromJson(body));
    }
    for (auto& script : scripts) {
        context.scripts.add(std::move(script));
    }
    return envelopeAnswer({{"added", scripts.size()}});
}

Answer requests(const ServiceRequest&, ServiceContext& context) {
    Json entries = Json::array();
    for (const auto& entry : context.log.entries()) {
        entries.push_back(entry.toJson());
    }
    return envelopeAnswer(std::move(entries));
}

Answer readState(const ServiceRequest& request, ServiceContext& context) {
    return envelopeAnswer(context.state.read(request.captures.at(0)));
}

Answer writeState(const ServiceRequest& request, ServiceContext& context) {
    context.state.write(request.captures.at(0), parseBody(request));
    return envelopeAnswer(nullptr);
}

const EndpointRegistration controlEndpoints{
    {"POST", "/__control/reset", reset},
    {"POST", "/__control/scripts", addScripts},
    {"GET", "/__control/requests", requests},
    {"GET", "/__control/state/([^/]+)", readState},
    {"PUT", "/__control/state/([^/]+)", writeState},
};

}  // namespace
}  // namespace verdane::test_service
