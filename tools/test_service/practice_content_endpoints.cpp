// The practice content of a user: item configurations and their versions,
// configuration imports (from JSON text, a URL or an uploaded file part
// "file", each once per "Idempotency-Key"), and the learning documents of
// item versions and seeds.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "practice_state.h"
#include "verdane_records.h"

namespace verdane::test_service {
namespace {

using practice::Json;

Answer listConfigurations(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    Json document = context.state.read("practice");
    Json configurations = Json::array();
    for (const auto& [id, configuration] : practice::userMap(document, *caller.userId, "configurations").items()) {
        if (request.param("includeArchived") == "true" || !configuration.value("archived", false)) {
            configurations.push_back(configuration);
        }
    }
    return practice::practiceAnswer(std::move(configurations));
}

Answer configurationVersion(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string configurationId = practice::decodedSegment(request.captures.at(0));
    const std::string versionId = request.captures.size() > 1 ? practice::decodedSegment(request.captures.at(1)) : "";
    Json document = context.state.read("practice");
    std::optional<Json> found;
    for (const auto& [id, version] : practice::userMap(document, *caller.userId, "versions").items()) {
        if (version.value("configurationId", "") == configurationId && (versionId.empty() || id == versionId)) {
            found = version;
        }
    }
    if (!found) {
        return practice::practiceRefusal(404, "内容版本不存在", "PRACTICE_CONFIGURATION_NOT_FOUND");
    }
    return practice::practiceAnswer(*found);
}

Answer importConfiguration(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    const std::string source = request.captures.at(0);
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        std::string text;
        if (source == "file") {
            for (const RequestPart& part : request.parts) {
                if (part.name == "file") {
                    text = part.content;
                }
            }
        } else if (const std::optional<Json> body = records::objectBody(request)) {
            // "import-json" carries the document itself; "import-url" the address.
            text = source == "url" ? body->value("url", std::string()) : body->dump();
        }
        if (text.empty()) {
            return practice::practiceRefusal(400, "导入内容为空", "PRACTICE_IMPORT_INVALID");
        }
        Json parsed = Json::parse(text, nullptr, false);
        // The service's own check of a document: an object whose schemaVersion, when given, is 1.
        if (source != "url" && (parsed.is_discarded() || !parsed.is_object() ||
                                (parsed.contains("schemaVersion") && parsed["schemaVersion"] != 1))) {
            return practice::practiceRefusal(422, "不是有效的 v1 练习配置", "PRACTICE_CONFIGURATION_INVALID");
        }
        const std::string name = !parsed.is_discarded() && parsed.is_object() ? parsed.value("name", "导入内容") : "导入内容";
        const std::string configurationId = randomUuid();
        const std::string versionId = randomUuid();
        const Json version{{"configurationId", configurationId},
                           {"configurationVersionId", versionId},
                           {"version", 1},
                           {"versionNo", 1},
                           {"name", name},
                           {"items", parsed.is_object() && parsed.contains("items") ? parsed["items"] : Json::array()},
                           {"source", source}};
        context.state.update("practice", [&](Json& document) {
            practice::userMap(document, userId, "configurations")[configurationId] =
                Json{{"configurationId", configurationId},
                     {"name", name},
                     {"version", 1},
                     {"currentVersionNo", 1},
                     {"currentVersionId", versionId},
                     {"archived", false}};
            practice::userMap(document, userId, "versions")[versionId] = version;
        });
        return practice::practiceAnswer(version);
    });
}

Answer learningDocument(const ServiceRequest& request, ServiceContext& context, const char* map) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string key = practice::decodedSegment(request.captures.at(0));
    Json document = context.state.read("practice");
    const Json& documents = practice::userMap(document, *caller.userId, map);
    if (!documents.contains(key)) {
        return practice::practiceRefusal(404, "学习内容不存在", "PRACTICE_LEARNING_NOT_FOUND");
    }
    return practice::practiceAnswer(documents[key]);
}

Answer itemLearning(const ServiceRequest& request, ServiceContext& context) {
    return learningDocument(request, context, "items");
}

Answer seedLearning(const ServiceRequest& request, ServiceContext& context) {
    return learningDocument(request, context, "learningDocuments");
}

const EndpointRegistration practiceContentEndpoints{
    {"GET", "/api/practice/configurations", listConfigurations},
    {"POST", "/api/practice/configurations/import-(json|url|file)", importConfiguration},
    {"GET", "/api/practice/configurations/([^/]+)/versions/([^/]+)", configurationVersion},
    {"GET", "/api/practice/configurations/([^/]+)", configurationVersion},
    {"GET", "/api/practice/items/([^/]+)", itemLearning},
    {"GET", "/api/practice/learning-documents/([^/]+)", seedLearning},
};

}  // namespace
}  // namespace verdane::test_service
