// The practice hub's new version of a configuration's items (PUT, checked
// against "If-Match"), and the user's own invitation code.
//
// State "invitation_codes": {userId: code}; a user without one gets "AB12C3".
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "practice_state.h"
#include "verdane_records.h"

namespace verdane::test_service {
namespace {

using practice::Json;

// Runs `change` on the caller's configuration under its version.
Answer writeConfiguration(const ServiceRequest& request, ServiceContext& context,
                          const std::function<std::optional<Answer>(Json& practiceOfUser, Json& configuration,
                                                                    const std::string& id)>& change) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string configurationId = practice::decodedSegment(request.captures.at(0));
    return context.state.update("practice", [&](Json& document) {
        // Both maps are created before a reference is taken. ordered_json keeps an object's
        // members in a vector, so adding a key to the user's object later could move its siblings
        // and leave `configurations` and `configuration` dangling.
        practice::userMap(document, *caller.userId, "versions");
        practice::userMap(document, *caller.userId, "plans");
        Json& configurations = practice::userMap(document, *caller.userId, "configurations");
        if (!configurations.contains(configurationId)) {
            return practice::practiceRefusal(404, "配置不存在", "PRACTICE_CONFIGURATION_NOT_FOUND");
        }
        Json& configuration = configurations[configurationId];
        // An unknown id answers 404 first, then an old version 409, and `change` judges the body
        // last. A client with an old version thus gets the conflict even if its items are invalid
        // too.
        if (std::optional<Answer> stale = practice::staleVersion(request, configuration["version"])) {
            return *stale;
        }
        // A change must refuse before it edits, because nothing here undoes what it has already
        // written into the document.
        if (std::optional<Answer> refusal =
                change(practice::userPractice(document, *caller.userId), configuration, configurationId)) {
            return *refusal;
        }
        return practice::practiceAnswer(configuration);
    });
}

// The stored version must be numeric, since get throws on null or text. After 3 becomes 4, a
// second write that still sends 3 gets the 409.
void bumpConfigurationVersion(Json& configuration) {
    configuration["version"] = configuration["version"].get<std::int64_t>() + 1;
}

Answer putConfiguration(const ServiceRequest& request, ServiceContext& context) {
    // Without an object body this is null, which fails the is_object test in the change and so
    // gives the 422 after the 404 and 409 checks.
    const Json body = records::objectBody(request).value_or(Json());
    return writeConfiguration(request, context,
                              [&](Json& user, Json& configuration, const std::string& id) -> std::optional<Answer> {
                                  if (!body.is_object() || !body.contains("items") || !body["items"].is_array()) {
                                      return practice::practiceRefusal(422, "不是有效的 v1 练习配置",
                                                                       "PRACTICE_CONFIGURATION_INVALID");
                                  }
                                  const std::string versionId = randomUuid();
                                  // Without a currentVersionNo the configuration counts as being
                                  // at 1, so this write stores number 2; from 4 it goes to 5.
                                  const std::int64_t versionNo = configuration.value("currentVersionNo", 1) + 1;
                                  Json version = body;
                                  // Set after the body is copied, so values the client sent under
                                  // these names are overwritten.
                                  version["configurationId"] = id;
                                  version["configurationVersionId"] = versionId;
                                  version["versionNo"] = versionNo;
                                  // Earlier versions stay in the map under their own ids.
                                  user["versions"][versionId] = std::move(version);
                                  configuration["name"] = body.value("name", configuration.value("name", ""));
                                  configuration["currentVersionNo"] = versionNo;
                                  configuration["currentVersionId"] = versionId;
                                  bumpConfigurationVersion(configuration);
                                  return std::nullopt;
                              });
}

Answer myInvitationCode(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const Json codes = context.state.read("invitation_codes");
    // The contains test has to come first: operator[] on a const Json has undefined behaviour for
    // an absent key.
    const std::string code =
        codes.is_object() && codes.contains(*caller.userId) ? codes[*caller.userId].get<std::string>() : "AB12C3";
    return practice::practiceAnswer(Json{{"invitationCode", code}});
}

const EndpointRegistration practiceHubEndpoints{
    {"PUT", "/api/practice/configurations/([^/]+)", putConfiguration},
    {"GET", "/api/invitation/my", myInvitationCode},
};

}  // namespace
}  // namespace verdane::test_service
