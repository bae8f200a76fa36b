#pragma once
// The answer to a GOAL field: the snapshot {"goalId", "title"} of the goal the
// user chose. An answer that is given keeps the object it was read from,
// unknown keys included; anything that is not an object is no answer.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

class TavixGoalAnswer {
public:
    // None for what is not an object (null once cleared, or never answered).
    static std::optional<TavixGoalAnswer> fromJson(const Json& value);
    // The snapshot of a goal chosen now.
    static TavixGoalAnswer chosen(const QString& goalId, const QString& title);

    const Json& json() const { return json_; }
    // Text members only.
    std::optional<QString> goalId() const;
    std::optional<QString> title() const;

    bool operator==(const TavixGoalAnswer&) const = default;

private:
    explicit TavixGoalAnswer(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The answer as the form keeps it: the object, or null for none.
Json tavixGoalAnswerJson(const std::optional<TavixGoalAnswer>& answer);

}  // namespace verdane
