#pragma once
// A team summary as the team pages read it: its definition (the questions),
// an entry of the list of summaries open or known to the user, and one of the
// user's submissions. Each keeps the object the service sent, unknown keys
// included, and reads a member that is missing or of another type as none;
// what is not an object is refused with the service's format error.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

class TeamSummaryDefinition {
public:
    static TeamSummaryDefinition fromJson(const Json& value);

    const Json& json() const { return json_; }
    // A number, a fraction cut off.
    std::optional<qint64> summaryId() const;
    QString name() const;
    QString description() const;
    // The "formSchema" as written, null when missing.
    const Json& formSchema() const;

    bool operator==(const TeamSummaryDefinition&) const = default;

private:
    explicit TeamSummaryDefinition(Json json) : json_(std::move(json)) {}
    Json json_;
};

class TeamSummaryAvailable {
public:
    static TeamSummaryAvailable fromJson(const Json& value);

    const Json& json() const { return json_; }
    // The "definition" as written, none when missing.
    std::optional<Json> definitionJson() const;
    // None when "definition" is missing or not an object.
    std::optional<TeamSummaryDefinition> definition() const;
    std::optional<qint64> termId() const;
    QString termName() const;
    // A text id only.
    std::optional<QString> submissionId() const;
    // Only an explicit true.
    bool canSubmit() const;
    QString unavailableReason() const;

    bool operator==(const TeamSummaryAvailable&) const = default;

private:
    explicit TeamSummaryAvailable(Json json) : json_(std::move(json)) {}
    Json json_;
};

class TeamSummarySubmission {
public:
    static TeamSummarySubmission fromJson(const Json& value);

    const Json& json() const { return json_; }
    std::optional<QString> submissionId() const;
    std::optional<qint64> summaryId() const;
    std::optional<qint64> termId() const;
    // "DRAFT", "SUBMITTED", "REVIEWED" or what the service wrote; "" without one.
    QString status() const;
    // Submitted or reviewed: no longer edited.
    bool submitted() const;
    // The version as written when it is a number, else 0: drafts and requests carry it back unchanged.
    Json version() const;
    // The "definitionSnapshot" as written, none when missing.
    std::optional<Json> definitionSnapshotJson() const;
    // The name of the definition snapshot, "" when there is none.
    QString definitionName() const;
    // The "answers" as written, none when missing.
    std::optional<Json> answersJson() const;
    // A text only.
    std::optional<QString> feedback() const;
    // As the service wrote it, null when missing.
    const Json& servicePoints() const;

    bool operator==(const TeamSummarySubmission&) const = default;

private:
    explicit TeamSummarySubmission(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
