#pragma once
// The JSON of one stream event. Nearly every event is a flat object of texts,
// integers and literals; a long answer brings thousands of them, so they are
// read by a small reader of their own, member by member, without a JSON object
// being built. Anything else (nesting, reals, long numbers, surrogate escapes
// out of pair, any syntax error) goes to the general parser, so the value is
// always the one Json::parse gives.
#include "core/json/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace verdane {

// One value of a flat object as the small reader found it: a text (escapes
// resolved), an integer, a flag or null. A text without escapes is a view of
// the source; one with escapes (`copied`) lives only for the call it is handed to.
struct FlatJsonValue {
    enum class Kind { text, integer, flag, null };
    Kind kind = Kind::null;
    std::string_view text;
    bool copied = false;
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool flag = false;
};

using FlatJsonMember = std::function<void(std::string_view key, const FlatJsonValue& value)>;

// Hands each member of `text` to `member`, in order, and gives true when
// `text` is a flat JSON object the small reader takes; on false what was
// handed means nothing.
bool readFlatJsonMembers(std::string_view text, const FlatJsonMember& member);
// The object when `text` is a flat JSON object the small reader takes; else nullopt.
std::optional<Json> readFlatJsonObject(std::string_view text);
// The value of `text`; nullopt on a syntax error.
std::optional<Json> parseAiEventJson(std::string_view text);

}  // namespace verdane
