#pragma once
// What the team summary editor holds beside the service's values: the device
// draft written while the user types (its answers, the definition and version
// it was written against, and a draft kept aside for comparison) and the
// journal record of a send whose answer is not known yet. Each keeps the
// object as it was stored; the draft is written with `toJson()`.
#include "core/json/json.h"
#include "features/course_services/domain/team_summary_entities.h"

#include <optional>

namespace verdane {

class TeamSummaryDraft {
public:
    // What is not an object reads as a draft without members.
    static TeamSummaryDraft fromJson(const Json& value);
    // The stored form: answers, definition, version and, when one is kept, the previous draft.
    static TeamSummaryDraft written(Json answers, const std::optional<TeamSummaryDefinition>& definition, Json version,
                                    const std::optional<TeamSummaryDraft>& previous);

    const Json& toJson() const { return json_; }
    // The "answers" as written, an empty object when missing.
    Json answersOrEmpty() const;
    // Only when "answers" is an object.
    std::optional<Json> answers() const;
    // The "definition" as written, none when missing.
    std::optional<Json> definitionJson() const;
    // Only when "definition" is an object.
    std::optional<TeamSummaryDefinition> definition() const;
    // Written against this version of the submission and this definition.
    bool writtenAgainst(const Json& version, const TeamSummaryDefinition& definition) const;
    // The draft kept aside, when "previousDraft" is an object.
    std::optional<TeamSummaryDraft> previousDraft() const;

    bool operator==(const TeamSummaryDraft&) const = default;

private:
    explicit TeamSummaryDraft(Json json) : json_(std::move(json)) {}
    Json json_;
};

// A summary send in the journal whose outcome is not known.
class TeamSummaryPending {
public:
    static TeamSummaryPending fromJson(const Json& value) { return TeamSummaryPending(value); }

    const Json& toJson() const { return json_; }
    // The answers of the stored body, when they are an object.
    std::optional<Json> answers() const;
    // Every attempt so far was definitely refused.
    bool releasable() const;

    bool operator==(const TeamSummaryPending&) const = default;

private:
    explicit TeamSummaryPending(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
