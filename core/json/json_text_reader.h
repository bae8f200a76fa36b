#pragma once
// A walk over JSON text that builds nothing: where each string, number,
// literal, array and object ends, for the readers that take what they need of
// a document straight from its bytes. The walk is as strict as the full
// reader (nlohmann) and never looser; where it cannot be sure the full reader
// agrees, it stops (null), and its caller leaves the verdict to the full
// reader. Strings: UTF-8 well formed, no control character, the eight
// one-letter escapes and `\u` with four hex digits, a surrogate only as a high
// one escaped right before a low one. Numbers: the JSON grammar, refused when
// their magnitude might overflow a double.
#include "core/json/json.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace verdane::json_text {

using Byte = unsigned char;

// Past the spaces, tabs and line ends at `at`.
const Byte* skipSpace(const Byte* at, const Byte* end);

// Past the closing quote of the string whose opening quote is at `at`, or null.
const Byte* stringEnd(const Byte* at, const Byte* end);
// Past the number at `at`, or null when it is malformed or its magnitude could overflow a double.
const Byte* numberEnd(const Byte* at, const Byte* end);
// Past the string, number, true, false or null at `at` (not at `end`), or null.
const Byte* scalarEnd(const Byte* at, const Byte* end);
// Past the value at `at`, containers walked with a stack of their own, or null.
const Byte* valueEnd(const Byte* at, const Byte* end);

// The members of the object at `at` ('{'), in order: `member(key, value)` with
// the key's bytes between its quotes (escapes as written) reads the value at
// `value` and gives the byte past it (valueEnd to skip it), or null to stop.
// Past the object, or null when the text is malformed or `member` stopped.
template <typename Member>
const Byte* objectMembers(const Byte* at, const Byte* end, Member&& member) {
    at = skipSpace(at + 1, end);
    if (at != end && *at == '}') {
        return at + 1;
    }
    for (;;) {
        if (at == end || *at != '"') {
            return nullptr;
        }
        const Byte* keyEnd = stringEnd(at, end);
        if (keyEnd == nullptr) {
            return nullptr;
        }
        const std::string_view key(reinterpret_cast<const char*>(at + 1), std::size_t(keyEnd - at - 2));
        at = skipSpace(keyEnd, end);
        if (at == end || *at != ':') {
            return nullptr;
        }
        at = skipSpace(at + 1, end);
        if (at == end || (at = member(key, at)) == nullptr) {
            return nullptr;
        }
        at = skipSpace(at, end);
        if (at != end && *at == '}') {
            return at + 1;
        }
        if (at == end || *at != ',') {
            return nullptr;
        }
        at = skipSpace(at + 1, end);
    }
}

// The elements of the array at `at` ('['), in order: `element(value)` reads the
// value at `value` and gives the byte past it, or null to stop. Past the
// array, or null as for objectMembers.
template <typename Element>
const Byte* arrayElements(const Byte* at, const Byte* end, Element&& element) {
    at = skipSpace(at + 1, end);
    if (at != end && *at == ']') {
        return at + 1;
    }
    for (;;) {
        if (at == end || (at = element(at)) == nullptr) {
            return nullptr;
        }
        at = skipSpace(at, end);
        if (at != end && *at == ']') {
            return at + 1;
        }
        if (at == end || *at != ',') {
            return nullptr;
        }
        at = skipSpace(at + 1, end);
    }
}

// The value whose walked text is [at, end) as the full reader would give it:
// plain strings, integers, literals and arrays of them are built here, anything
// else by the full reader. Nothing when the full reader refuses it.
std::optional<Json> valueOf(const Byte* at, const Byte* end);

inline const Byte* bytesOf(std::string_view text) { return reinterpret_cast<const Byte*>(text.data()); }

// The values of an object's members under a fixed set of keys, read from the
// object's walked text as the full reader reads them: a repeated key keeps
// its last value, a missing one reads as null, other members are skipped.
class ObjectFields {
public:
    // `keys` must outlive the reader.
    explicit ObjectFields(std::span<const std::string_view> keys);

    // Reads the object at `at`, giving the byte past it; null when the text is
    // no object, a key is written with an escape, or a value is one the walk
    // leaves to the full reader (or it refuses): the full reader then judges.
    const Byte* read(const Byte* at, const Byte* end);

    // The value under one of the keys, null when the object lacks it.
    const Json& value(std::string_view key) const;
    bool contains(std::string_view key) const;

private:
    std::size_t indexOf(std::string_view key) const;

    std::span<const std::string_view> keys_;
    // The keys' indexes by length, shortest first, and where each length begins:
    // a member's key is compared with the keys of its length only.
    std::vector<std::size_t> byLength_;
    std::vector<std::size_t> lengthStarts_;
    std::vector<const Byte*> starts_;
    std::vector<const Byte*> ends_;
    std::vector<Json> values_;
};

}  // namespace verdane::json_text
