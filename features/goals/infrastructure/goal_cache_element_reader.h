#pragma once
// One element of the stored goal cache read straight from its text, without
// building a JSON tree first: the form Goal::toJson writes (its thirteen keys,
// once each, with the kinds it writes) is read as its events come. Any other
// text is left to Goal::fromJson over the decoded tree, which reads or refuses
// it as it always has.
#include "features/goals/domain/entities/goal_entities.h"

#include <optional>
#include <string_view>

namespace verdane {

// The goal Goal::fromJson would read from this element's decoded text; none
// when the text is not in the written form (the caller then decodes it whole).
std::optional<Goal> readWrittenGoal(std::string_view element);

}  // namespace verdane
