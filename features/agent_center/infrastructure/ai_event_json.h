#pragma once
// The JSON of one stream event. Nearly every event is a flat object of texts,
// integers and literals; those are read by a small reader of their own, which
// costs a tenth of the general parser on a long answer of thousands of events.
// Anything else (nesting, reals, long numbers, surrogate escapes out of pair,
// any syntax error) goes to the general parser, so the value is always the one
// Json::parse gives.
#include "core/json/json.h"

#include <optional>
#include <string_view>

namespace verdane {

// The object when `text` is a flat JSON object the small reader takes; else nullopt.
std::optional<Json> readFlatJsonObject(std::string_view text);
// The value of `text`; nullopt on a syntax error.
std::optional<Json> parseAiEventJson(std::string_view text);

}  // namespace verdane
