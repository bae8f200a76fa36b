/*
 * Builds and reads the JSON object behind a device draft, and reads the stored record of a send.
 * written() nests the former draft under "previousDraft", and the readers take members out again
 * through two helpers, one accepting a member of any type and one asking for an object. Nothing is
 * checked on the way in, so a damaged draft shows up as absent members when it is read.
 */
#include "features/course_services/domain/team_summary_draft.h"

#include "features/course_services/domain/course_service_journal.h"

namespace verdane {
namespace {

// A member written as null is still returned, as a null value; none means the key is missing or
// the holder is not an object.
std::optional<Json> draftMember(const Json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : std::optional<Json>(*found);
}

std::optional<Json> draftObject(const Json& object, const char* key) {
    std::optional<Json> member = draftMember(object, key);
    return member && member->is_object() ? member : std::nullopt;
}

}  // namespace

TeamSummaryDraft TeamSummaryDraft::fromJson(const Json& value) { return TeamSummaryDraft(value); }

TeamSummaryDraft TeamSummaryDraft::written(Json answers, const std::optional<TeamSummaryDefinition>& definition,
                                           Json version, const std::optional<TeamSummaryDraft>& previous) {
    Json draft = Json::object();
    draft["answers"] = std::move(answers);
    // Without a definition an empty object is stored, so the member is present in every draft
    // written here.
    draft["definition"] = definition ? definition->json() : Json::object();
    draft["version"] = std::move(version);
    if (previous) {
        draft["previousDraft"] = previous->toJson();
    }
    return TeamSummaryDraft(std::move(draft));
}

Json TeamSummaryDraft::answersOrEmpty() const { return draftMember(json_, "answers").value_or(Json::object()); }
std::optional<Json> TeamSummaryDraft::answers() const { return draftObject(json_, "answers"); }
std::optional<Json> TeamSummaryDraft::definitionJson() const { return draftMember(json_, "definition"); }
std::optional<TeamSummaryDefinition> TeamSummaryDraft::definition() const {
    const std::optional<Json> definition = draftObject(json_, "definition");
    return definition ? std::optional(TeamSummaryDefinition::fromJson(*definition)) : std::nullopt;
}
// Both members must be equal in full. A missing one is compared as null, so a draft without a
// version does not match version 0.
bool TeamSummaryDraft::writtenAgainst(const Json& version, const TeamSummaryDefinition& definition) const {
    return draftMember(json_, "version").value_or(Json()) == version &&
           draftMember(json_, "definition").value_or(Json()) == definition.json();
}
std::optional<TeamSummaryDraft> TeamSummaryDraft::previousDraft() const {
    const std::optional<Json> previous = draftObject(json_, "previousDraft");
    return previous ? std::optional(TeamSummaryDraft(*previous)) : std::nullopt;
}

std::optional<Json> TeamSummaryPending::answers() const {
    const std::optional<Json> body = draftObject(json_, "body");
    return body ? draftObject(*body, "answers") : std::nullopt;
}
bool TeamSummaryPending::releasable() const { return courseServiceReleasable(json_); }

}  // namespace verdane
