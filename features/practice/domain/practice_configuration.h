#pragma once
// A user's content configuration as the service lists it, one version of it
// (the document the editor loads and the plan order reads its items from),
// one item of a version, and the answer of an import. Each keeps the object it
// came as, unknown keys included, so that it goes back to the service and the
// cache unchanged; its members are read the way the views always read them.
// Construction refuses what is not an object with the format error.
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

class PracticeConfiguration {
public:
    static PracticeConfiguration fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // "configurationId" and "name" in their text form (a number as written), "" without one.
    QString id() const;
    QString name() const;
    // "configurationId"; TypeError when it is missing or not a text (what a write needs).
    QString requiredId() const;
    // A text member ("configurationId", "name", "currentVersionId"), none when not a text.
    std::optional<QString> text(const char* key) const;
    // "archived" is true.
    bool archived() const;
    // "version", a fraction cut off; none when absent or null, TypeError when not a number.
    std::optional<qint64> version() const;

    bool operator==(const PracticeConfiguration&) const = default;

private:
    explicit PracticeConfiguration(Json json) : json_(std::move(json)) {}
    Json json_;
};

std::vector<PracticeConfiguration> practiceConfigurations(const std::vector<Json>& objects);

// {key, name, summary, markdown} as the editor writes it, or as a version holds it (with "itemVersionId").
class PracticeConfigurationItem {
public:
    static PracticeConfigurationItem fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // The members in their text form (a number as written), "" without one.
    QString key() const;
    QString name() const;
    QString summary() const;
    QString markdown() const;
    // A text member ("itemVersionId", "name"), none when not a text.
    std::optional<QString> text(const char* key) const;

    bool operator==(const PracticeConfigurationItem&) const = default;

private:
    explicit PracticeConfigurationItem(Json json) : json_(std::move(json)) {}
    Json json_;
};

class PracticeConfigurationVersion {
public:
    static PracticeConfigurationVersion fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // "name" and "description" in their text form, "" without one.
    QString name() const;
    QString description() const;
    // A text member ("name", "configurationVersionId"), none when not a text.
    std::optional<QString> text(const char* key) const;
    // The objects of "items" (none when absent or null); "缺少列表数据" / "缺少对象数据" when it holds other things.
    std::vector<PracticeConfigurationItem> items() const;

    bool operator==(const PracticeConfigurationVersion&) const = default;

private:
    explicit PracticeConfigurationVersion(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The data object of the service's answer to an import or a creation.
class PracticeConfigurationAnswer {
public:
    static PracticeConfigurationAnswer fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // Whether the answer has a "version" member at all.
    bool holdsVersion() const;
    // The "version" member; the format error when it is missing or not an object.
    PracticeConfigurationVersion version() const;

    bool operator==(const PracticeConfigurationAnswer&) const = default;

private:
    explicit PracticeConfigurationAnswer(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
