/*
 * Wraps JSON objects of content configurations in value types that keep the whole object and read
 * members on request. Each factory passes its value through one object check before the private
 * constructor stores a copy, so the readers can rely on having an object. Data goes from an answer
 * to its version and from there to the items, each step checking and copying the nested object
 * again.
 */
#include "features/practice/domain/practice_configuration.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_json_fields.h"

namespace verdane {

namespace {

Json configurationObject(const Json& value) {
    if (!value.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return value;
}

// The lenient reading, for display: with a name of 12 this gives "12", where configurationText
// gives none.
QString configurationTextForm(const Json& object, const char* key) {
    return practice_json::textForm(object, key).value_or(QString());
}

std::optional<QString> configurationText(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? std::optional(json::toQt(found->get<std::string>()))
                                                       : std::nullopt;
}

}  // namespace

PracticeConfiguration PracticeConfiguration::fromJson(const Json& value) {
    return PracticeConfiguration(configurationObject(value));
}

QString PracticeConfiguration::id() const { return configurationTextForm(json_, "configurationId"); }
QString PracticeConfiguration::name() const { return configurationTextForm(json_, "name"); }
// Unlike id(), which turns a missing id into an empty text, this throws, so a write cannot go out
// with an empty id.
QString PracticeConfiguration::requiredId() const { return practice_json::requiredText(json_, "configurationId"); }
std::optional<QString> PracticeConfiguration::text(const char* key) const { return configurationText(json_, key); }

bool PracticeConfiguration::archived() const {
    const auto archived = json_.find("archived");
    // Only a JSON true counts; the number 1 or the text "true" reads as not archived.
    return archived != json_.end() && archived->is_boolean() && archived->get<bool>();
}

std::optional<qint64> PracticeConfiguration::version() const {
    return practice_json::optionalInteger(json_, "version");
}

// One element that is not an object makes the whole call throw; no partial list is returned.
std::vector<PracticeConfiguration> practiceConfigurations(const std::vector<Json>& objects) {
    std::vector<PracticeConfiguration> configurations;
    configurations.reserve(objects.size());
    for (const Json& object : objects) {
        configurations.push_back(PracticeConfiguration::fromJson(object));
    }
    return configurations;
}

PracticeConfigurationItem PracticeConfigurationItem::fromJson(const Json& value) {
    return PracticeConfigurationItem(configurationObject(value));
}

QString PracticeConfigurationItem::key() const { return configurationTextForm(json_, "key"); }
QString PracticeConfigurationItem::name() const { return configurationTextForm(json_, "name"); }
QString PracticeConfigurationItem::summary() const { return configurationTextForm(json_, "summary"); }
QString PracticeConfigurationItem::markdown() const { return configurationTextForm(json_, "markdown"); }
std::optional<QString> PracticeConfigurationItem::text(const char* key) const { return configurationText(json_, key); }

PracticeConfigurationVersion PracticeConfigurationVersion::fromJson(const Json& value) {
    return PracticeConfigurationVersion(configurationObject(value));
}

QString PracticeConfigurationVersion::name() const { return configurationTextForm(json_, "name"); }
QString PracticeConfigurationVersion::description() const { return configurationTextForm(json_, "description"); }
std::optional<QString> PracticeConfigurationVersion::text(const char* key) const {
    return configurationText(json_, key);
}

std::vector<PracticeConfigurationItem> PracticeConfigurationVersion::items() const {
    std::vector<PracticeConfigurationItem> items;
    for (const Json& item : practice_json::objectListUnder(json_, "items")) {
        // The item holds its own copy, so it stays usable after the version is destroyed.
        items.push_back(PracticeConfigurationItem::fromJson(item));
    }
    return items;
}

PracticeConfigurationAnswer PracticeConfigurationAnswer::fromJson(const Json& value) {
    return PracticeConfigurationAnswer(configurationObject(value));
}

// A "version" that is null still counts as held, yet version() then throws.
bool PracticeConfigurationAnswer::holdsVersion() const { return json_.contains("version"); }

PracticeConfigurationVersion PracticeConfigurationAnswer::version() const {
    // The key must be tested first, since operator[] on a const object has no defined result for a
    // missing key. The null value used instead fails the object check and gives the format error.
    return PracticeConfigurationVersion::fromJson(holdsVersion() ? json_["version"] : Json());
}

}  // namespace verdane
