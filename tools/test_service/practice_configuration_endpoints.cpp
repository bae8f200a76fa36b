// Deleting and archiving a user's content configurations: both need "If-Match"
// with the configuration's version; a configuration that an active calendar
// plan uses cannot be deleted (409 "PRACTICE_CONFIGURATION_IN_USE").
#include "endpoint_registry.h"
#include "practice_state.h"
#include "verdane_records.h"

namespace verdane::test_service {
namespace {

using practice::Json;

// Both endpoints answer this 404. They look the id up in the caller's own map, so an id held only
// by another user gets it too.
Answer missingConfiguration() {
    return practice::practiceRefusal(404, "内容配置不存在", "PRACTICE_CONFIGURATION_NOT_FOUND");
}

// Whether an active calendar plan, or any plan of the user's plans, was made from a version of the configuration.
bool configurationInUse(const Json& mine, const std::string& configurationId) {
    // A plan names a version, not a configuration, so the search goes through "versions". With a
    // plan on version "v2" and versions["v2"].configurationId "c1", configuration "c1" is in use.
    // A user without these maps has nothing in use.
    const Json versions = mine.value("versions", Json::object());
    const Json plans = mine.value("plans", Json::object());
    for (const auto& [id, plan] : plans.items()) {
        const Json versionId = plan.value("configurationVersionId", Json());
        // The type and presence checks must come before the lookup: operator[] on a const object
        // does not insert a missing key, so it needs one that exists. The status is not looked at
        // here, so a finished plan also blocks the deletion.
        if (versionId.is_string() && versions.contains(versionId.get<std::string>()) &&
            versions[versionId.get<std::string>()].value("configurationId", "") == configurationId) {
            return true;
        }
    }
    const Json calendar = mine.value("calendar", Json::object());
    for (const Json& plan : calendar.value("plans", Json::array())) {
        const Json versionId = plan.value("configurationVersionId", Json());
        // Unlike the plans above, a calendar plan counts while its status is "ACTIVE"; one without
        // a status does not.
        if (plan.value("status", "") == "ACTIVE" && versionId.is_string() &&
            versions.contains(versionId.get<std::string>()) &&
            versions[versionId.get<std::string>()].value("configurationId", "") == configurationId) {
            return true;
        }
    }
    return false;
}

Answer deleteConfiguration(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string configurationId = practice::decodedSegment(request.captures.at(0));
    std::optional<Answer> answer;
    // The version check, the use check and the erase share one update, so they judge and change
    // the same document. Each path through the callback sets the answer that is dereferenced after
    // it.
    context.state.update("practice", [&](Json& document) {
        Json& configurations = practice::userMap(document, *caller.userId, "configurations");
        if (!configurations.contains(configurationId)) {
            answer = missingConfiguration();
            return;
        }
        // A stale version is refused before the use check, so the 409 for a used configuration is
        // reached with a current version.
        if (std::optional<Answer> stale = practice::staleVersion(request, configurations[configurationId]["version"])) {
            answer = *stale;
            return;
        }
        if (configurationInUse(practice::userPractice(document, *caller.userId), configurationId)) {
            answer = practice::practiceRefusal(409, "内容正在被计划使用", "PRACTICE_CONFIGURATION_IN_USE");
            return;
        }
        // The configuration's records in "versions" stay, and configurationVersion can still
        // answer them, as it searches that map alone.
        configurations.erase(configurationId);
        answer = practice::practiceAnswer(Json::object());
    });
    return *answer;
}

Answer archiveConfiguration(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string configurationId = practice::decodedSegment(request.captures.at(0));
    std::optional<Answer> answer;
    context.state.update("practice", [&](Json& document) {
        Json& configurations = practice::userMap(document, *caller.userId, "configurations");
        if (!configurations.contains(configurationId)) {
            answer = missingConfiguration();
            return;
        }
        Json& configuration = configurations[configurationId];
        if (std::optional<Answer> stale = practice::staleVersion(request, configuration["version"])) {
            answer = *stale;
            return;
        }
        // The exact text "true" archives; a missing or different value takes the configuration out
        // of the archive, so one endpoint serves both directions.
        configuration["archived"] = request.param("archived") == "true";
        // The new number makes the client's old "If-Match" stale: after an archive at version 3
        // the next write must name 4. The number rises even when the flag did not change.
        configuration["version"] = configuration.value("version", std::int64_t(0)) + 1;
        answer = practice::practiceAnswer(configuration);
    });
    return *answer;
}

const EndpointRegistration practiceConfigurationEndpoints{
    {"DELETE", "/api/practice/configurations/([^/]+)", deleteConfiguration},
    {"PUT", "/api/practice/configurations/([^/]+)/archive", archiveConfiguration},
};

}  // namespace
}  // namespace verdane::test_service
