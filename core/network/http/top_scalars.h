#pragma once
// The members of a JSON document's top object that are no object or array,
// read without building the rest: what a caller keeps of an answer whose
// "data" it never reads.
#include "core/json/json.h"

#include <optional>
#include <string_view>

namespace verdane {

// The top object's scalar members (a later duplicate replacing an earlier
// one), an empty object when the top value is no object, or nothing when the
// text is not valid JSON. Every string and number is read as the full reader
// reads it, so the outcome is the full reader's.
std::optional<Json> readTopScalars(std::string_view text);

// The same members for a top object, found by a walk that builds no string
// or number it does not keep. Nothing when it cannot be sure the full read
// agrees: malformed text, a top value that is no object, a byte order mark,
// a surrogate or a number that might not fit a double; readTopScalars then
// gives the answer.
std::optional<Json> scanTopScalars(std::string_view text);

}  // namespace verdane
