/*
 * Wraps three kinds of service objects and reads their members on demand. Each fromJson() passes
 * the value through objectJson() first, so the accessors can rely on holding an object. They then
 * go through three small readers: one returns a member as written, one accepts text and one
 * accepts numbers. A member of the wrong type therefore affects its own accessor and leaves the
 * rest of the object readable.
 */
#include "features/course_services/domain/team_summary_entities.h"

#include "core/network/api/user_api.h"

namespace verdane {
namespace {

// A member written as null comes back as a null value, which callers can tell from a missing key.
std::optional<Json> summaryWritten(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : std::optional<Json>(*found);
}

std::optional<QString> summaryText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? std::optional(json::toQt(value.get<std::string>())) : std::nullopt;
}

// Numbers sent as text give none. A real is cut toward zero, so 12.9 reads as 12.
std::optional<qint64> summaryNumber(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.is_number_integer() ? value.get<qint64>() : static_cast<qint64>(value.get<double>());
}

}  // namespace

TeamSummaryDefinition TeamSummaryDefinition::fromJson(const Json& value) {
    return TeamSummaryDefinition(objectJson(value));
}
std::optional<qint64> TeamSummaryDefinition::summaryId() const { return summaryNumber(json_, "summaryId"); }
QString TeamSummaryDefinition::name() const { return summaryText(json_, "name").value_or(QString()); }
QString TeamSummaryDefinition::description() const { return summaryText(json_, "description").value_or(QString()); }
// Returned by reference to avoid copying the schema, so a caller that outlives this definition has
// to take its own copy.
const Json& TeamSummaryDefinition::formSchema() const { return json::memberOrNull(json_, "formSchema"); }

TeamSummaryAvailable TeamSummaryAvailable::fromJson(const Json& value) { return TeamSummaryAvailable(objectJson(value)); }
std::optional<Json> TeamSummaryAvailable::definitionJson() const { return summaryWritten(json_, "definition"); }
// Looks at the type before calling fromJson(), which would refuse a null or a text with an
// exception instead of giving none.
std::optional<TeamSummaryDefinition> TeamSummaryAvailable::definition() const {
    const Json& definition = json::memberOrNull(json_, "definition");
    return definition.is_object() ? std::optional(TeamSummaryDefinition::fromJson(definition)) : std::nullopt;
}
std::optional<qint64> TeamSummaryAvailable::termId() const { return summaryNumber(json_, "termId"); }
QString TeamSummaryAvailable::termName() const { return summaryText(json_, "termName").value_or(QString()); }
std::optional<QString> TeamSummaryAvailable::submissionId() const { return summaryText(json_, "submissionId"); }
// Compared as JSON values, so the number 1 and the text "true" do not allow a submission.
bool TeamSummaryAvailable::canSubmit() const { return json::memberOrNull(json_, "canSubmit") == Json(true); }
QString TeamSummaryAvailable::unavailableReason() const {
    return summaryText(json_, "unavailableReason").value_or(QString());
}

TeamSummarySubmission TeamSummarySubmission::fromJson(const Json& value) {
    return TeamSummarySubmission(objectJson(value));
}
std::optional<QString> TeamSummarySubmission::submissionId() const { return summaryText(json_, "submissionId"); }
std::optional<qint64> TeamSummarySubmission::summaryId() const { return summaryNumber(json_, "summaryId"); }
std::optional<qint64> TeamSummarySubmission::termId() const { return summaryNumber(json_, "termId"); }
QString TeamSummarySubmission::status() const { return summaryText(json_, "status").value_or(QString()); }
bool TeamSummarySubmission::submitted() const {
    // A missing status is an empty optional, which equals neither text, so such a submission still
    // counts as open.
    const std::optional<QString> written = summaryText(json_, "status");
    return written == QLatin1String("SUBMITTED") || written == QLatin1String("REVIEWED");
}
Json TeamSummarySubmission::version() const {
    const Json& version = json::memberOrNull(json_, "version");
    // The JSON value is passed on without conversion, so a version of 3 stays an integer when it
    // is sent back or compared with a draft.
    return version.is_number() ? version : Json(0);
}
std::optional<Json> TeamSummarySubmission::definitionSnapshotJson() const {
    return summaryWritten(json_, "definitionSnapshot");
}
QString TeamSummarySubmission::definitionName() const {
    return summaryText(json::memberOrNull(json_, "definitionSnapshot"), "name").value_or(QString());
}
std::optional<Json> TeamSummarySubmission::answersJson() const { return summaryWritten(json_, "answers"); }
std::optional<QString> TeamSummarySubmission::feedback() const { return summaryText(json_, "feedback"); }
const Json& TeamSummarySubmission::servicePoints() const { return json::memberOrNull(json_, "servicePoints"); }

}  // namespace verdane
