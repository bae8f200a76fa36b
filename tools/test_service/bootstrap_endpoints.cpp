// GET "/api/app/bootstrap": announcements and the version policy, without
// sign-in. State "bootstrap": {"announcement": object or null, "versionPolicy":
// object whose keys replace the defaults}; without it there is no
// announcement and no update.
#include "endpoint_registry.h"
#include "envelope.h"

#include <chrono>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

Answer bootstrap(const ServiceRequest& request, ServiceContext& context) {
    const Json state = context.state.read("bootstrap");
    Json policy{
        {"platform", request.param("platform")},
        {"currentBuildNumber", request.param("currentBuildNumber")},
        {"enabled", true},
        {"minimumBuildNumber", 0},
        {"minimumVersion", ""},
        {"latestBuildNumber", nullptr},
        {"latestVersion", nullptr},
        {"updateUrl", nullptr},
        {"updateMessage", nullptr},
        {"forceUpdate", false},
    };
    Json announcement = nullptr;
    if (state.is_object()) {
        if (const auto configured = state.find("versionPolicy"); configured != state.end() && configured->is_object()) {
            for (const auto& [key, value] : configured->items()) {
                policy[key] = value;
            }
        }
        announcement = state.value("announcement", Json(nullptr));
    }
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return envelopeAnswer({{"announcement", announcement}, {"versionPolicy", policy}, {"serverTime", now}});
}

const EndpointRegistration bootstrapEndpoints{
    {"GET", "/api/app/bootstrap", bootstrap},
};

}  // namespace
}  // namespace verdane::test_service
