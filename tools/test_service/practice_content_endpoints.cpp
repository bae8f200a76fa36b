// The practice content of a user: item configurations and their versions,
// configuration imports (from JSON text, a configuration object, a URL of the
// state "practice_import_urls" or an uploaded file part "file", each once per
// "Idempotency-Key"), and the learning documents of item versions and seeds.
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
    // A copy of the state, so whatever userMap does to it stays out of the store.
    Json document = context.state.read("practice");
    Json configurations = Json::array();
    for (const auto& [id, configuration] : practice::userMap(document, *caller.userId, "configurations").items()) {
        // Archived configurations are left out unless includeArchived is exactly "true". One
        // without the flag counts as not archived.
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
    // Two routes share this handler. The shorter one captures the configuration id alone, and the
    // empty version id then stands for no particular version.
    const std::string versionId = request.captures.size() > 1 ? practice::decodedSegment(request.captures.at(1)) : "";
    Json document = context.state.read("practice");
    std::optional<Json> found;
    for (const auto& [id, version] : practice::userMap(document, *caller.userId, "versions").items()) {
        // Both ids have to agree, so a version id asked for under another configuration gives the
        // 404. With no version id each version of the configuration matches and the last one
        // visited is kept; an import writes one version under a fresh configuration id.
        if (version.value("configurationId", "") == configurationId && (versionId.empty() || id == versionId)) {
            found = version;
        }
    }
    if (!found) {
        return practice::practiceRefusal(404, "内容版本不存在", "PRACTICE_CONFIGURATION_NOT_FOUND");
    }
    return practice::practiceAnswer(*found);
}

// The configuration a URL names, from the state "practice_import_urls" {url: configuration}.
std::optional<Json> configurationAtUrl(ServiceContext& context, const std::string& url) {
    // The URL is just a key into this table and nothing is fetched. It must match a key exactly,
    // and a value that is not an object counts as unreadable, like a missing one.
    const Json table = context.state.read("practice_import_urls");
    if (table.is_object() && table.contains(url) && table[url].is_object()) {
        return table[url];
    }
    return std::nullopt;
}

// The configuration of an import: a file part "file" or {json: text} as JSON
// text, the body itself as an object, or the configuration a URL names.
std::optional<Json> importedConfiguration(const ServiceRequest& request, ServiceContext& context,
                                          const std::string& source) {
    // Stays empty when there is no file part or the body is not an object. Empty text does not
    // parse, so those cases end in the same refusal as malformed JSON.
    std::string text;
    if (source == "file") {
        for (const RequestPart& part : request.parts) {
            if (part.name == "file") {
                // The loop does not stop at the first match: of several parts named "file" the
                // last one is used.
                text = part.content;
            }
        }
    } else if (const std::optional<Json> body = records::objectBody(request)) {
        // Returns before the parsing below, as the table already holds parsed objects.
        if (source == "url") {
            return configurationAtUrl(context, body->value("url", std::string()));
        }
        // Tells the two body forms apart: {"json": "{...}"} carries the configuration as text,
        // while {"name": ..., "items": [...]} is the configuration itself.
        if (!body->contains("json")) {
            return *body;
        }
        text = body->value("json", std::string());
    }
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception. Valid JSON that is no object, such as [1, 2], is refused as well.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

// Stores the configuration with a first version of its items and answers
// {configurationId, name, version: the version object}.
Answer importConfiguration(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    const std::string source = request.captures.at(0);
    // The whole import runs inside the idempotent call because each run draws new ids: a repeated
    // request that ran it again would add a second configuration.
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        const std::optional<Json> imported = importedConfiguration(request, context, source);
        if (!imported) {
            // Nothing has been stored yet at this point, so a refused import leaves no trace in
            // "practice". The refusal code depends on whether a URL or the content was at fault.
            return source == "url" ? practice::practiceRefusal(400, "无法读取配置文件网址", "PRACTICE_IMPORT_URL_INVALID")
                                   : practice::practiceRefusal(400, "配置文件格式不正确",
                                                               "PRACTICE_CONFIGURATION_INVALID_JSON");
        }
        // A missing or non-string name is no reason to refuse; it gets a fixed default, and the
        // description below becomes empty in the same way.
        const std::string name =
            imported->contains("name") && (*imported)["name"].is_string() ? (*imported)["name"].get<std::string>()
                                                                           : "导入内容";
        const Json description = imported->contains("description") && (*imported)["description"].is_string()
                                     ? (*imported)["description"]
                                     : Json("");
        const std::string configurationId = randomUuid();
        const std::string versionId = randomUuid();
        Json items = Json::array();
        // Each imported item yields one kept item in the same order. An entry that is not an
        // object, such as the number 7, becomes an object with a new id and an empty name.
        for (const Json& item : imported->value("items", Json::array())) {
            // The version keeps the item as imported, with its version id.
            Json kept = item.is_object() ? item : Json::object();
            // Overwrites an itemVersionId that came with the import, so importing the same file
            // twice gives items with different ids.
            kept["itemVersionId"] = randomUuid();
            if (!kept.contains("name")) {
                kept["name"] = "";
            }
            items.push_back(std::move(kept));
        }
        const Json version{{"configurationId", configurationId},
                           {"configurationVersionId", versionId},
                           {"version", 1},
                           {"versionNo", 1},
                           {"name", name},
                           {"description", description},
                           {"source", source},
                           {"items", items}};
        // "version" here is the number "If-Match" is compared with, and archiving raises it.
        // "currentVersionNo" numbers the content, so after one archive they read 2 and 1.
        const Json configuration{{"configurationId", configurationId},
                                 {"name", name},
                                 {"description", description},
                                 {"currentVersionId", versionId},
                                 {"currentVersionNo", 1},
                                 {"version", 1},
                                 {"archived", false}};
        // Both records go in with one update, so no reader finds a configuration whose
        // currentVersionId leads nowhere. Each map is fetched in the statement that writes it, so
        // no reference to one is held while the other may be created.
        context.state.update("practice", [&](Json& document) {
            practice::userMap(document, userId, "configurations")[configurationId] = configuration;
            practice::userMap(document, userId, "versions")[versionId] = version;
        });
        return practice::practiceAnswer(
            Json{{"configurationId", configurationId}, {"name", name}, {"description", description}, {"version", version}});
    });
}

// Serves both learning routes; `map` names the user's map that is searched by the decoded key. The
// stored document is answered as it is.
Answer learningDocument(const ServiceRequest& request, ServiceContext& context, const char* map) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string key = practice::decodedSegment(request.captures.at(0));
    Json document = context.state.read("practice");
    // Taken as const so that looking up a key cannot add it; the contains check below guards the
    // later operator[].
    const Json& documents = practice::userMap(document, *caller.userId, map);
    if (!documents.contains(key)) {
        return practice::practiceRefusal(404, "学习内容不存在", "PRACTICE_LEARNING_NOT_FOUND");
    }
    return practice::practiceAnswer(documents[key]);
}

Answer itemLearning(const ServiceRequest& request, ServiceContext& context) {
    // An import does not fill this map: it writes "configurations" and "versions". Documents for
    // new item version ids have to be in the state by other means.
    return learningDocument(request, context, "items");
}

Answer seedLearning(const ServiceRequest& request, ServiceContext& context) {
    return learningDocument(request, context, "learningDocuments");
}

// The import pattern's group admits just json, url and file, the values importConfiguration tells
// apart as its source. The other groups stop at a slash, so each captures one path segment.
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
