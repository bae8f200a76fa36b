/*
 * Reads and builds goal answers by keeping the JSON object itself and looking up its members only
 * on request, so an object passed through fromJson and tavixGoalAnswerJson comes back with its
 * content unchanged.
 */
#include "features/tavix/domain/entities/tavix_goal_answer.h"

namespace verdane {
namespace {

std::optional<QString> goalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    // The end test has to come first, because a missing key leaves no element to dereference.
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return json::toQt(it->get<std::string>());
}

}  // namespace

std::optional<TavixGoalAnswer> TavixGoalAnswer::fromJson(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    return TavixGoalAnswer(value);
}

TavixGoalAnswer TavixGoalAnswer::chosen(const QString& goalId, const QString& title) {
    return TavixGoalAnswer(Json{{"goalId", json::toStd(goalId)}, {"title", json::toStd(title)}});
}

std::optional<QString> TavixGoalAnswer::goalId() const { return goalText(json_, "goalId"); }
std::optional<QString> TavixGoalAnswer::title() const { return goalText(json_, "title"); }

Json tavixGoalAnswerJson(const std::optional<TavixGoalAnswer>& answer) { return answer ? answer->json() : Json(); }

}  // namespace verdane
