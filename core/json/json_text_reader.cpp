/*
 * Finds where JSON values end in raw bytes without building them, then builds just the ones asked
 * for. valueEnd walks a whole value and relies on scalarEnd, stringEnd and numberEnd for its
 * parts; valueOf turns a range found that way into a Json, taking simple cases itself and passing
 * the rest to the full parser. ObjectFields joins the two: it notes the ranges of the wanted
 * members during one walk over an object, then builds their values. A nullptr or nullopt means
 * that the bytes were not accepted here.
 */
#include "core/json/json_text_reader.h"

#include "core/json/utf8_sequence.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace verdane::json_text {
namespace {

// The largest power of ten a number may reach and still surely fit a double:
// the full reader refuses a number that overflows to infinity.
constexpr long largestSafeMagnitude = 308;
// Integers of up to this many digits fit 64 bits whatever they are.
constexpr long surelyFittingDigits = 18;

bool isDigit(Byte byte) { return byte >= '0' && byte <= '9'; }

// Reads four hex digits of either case into unit: "00e9" gives 0xE9, or 233. On failure unit may
// hold a part of the number and must not be used.
bool readHex4(const Byte* at, const Byte* end, unsigned& unit) {
    if (end - at < 4) {
        return false;
    }
    unit = 0;
    for (int index = 0; index < 4; ++index) {
        const Byte byte = at[index];
        unsigned digit = 0;
        if (isDigit(byte)) {
            digit = unsigned(byte - '0');
        } else if (byte >= 'a' && byte <= 'f') {
            digit = unsigned(byte - 'a' + 10);
        } else if (byte >= 'A' && byte <= 'F') {
            digit = unsigned(byte - 'A' + 10);
        } else {
            return false;
        }
        unit = unit << 4 | digit;
    }
    return true;
}

// The length is compared first, so memcmp cannot read past the end. What follows the literal is
// not looked at: in "truex" the x is left for the caller to meet.
const Byte* literalEnd(const Byte* at, const Byte* end, std::string_view literal) {
    if (std::size_t(end - at) < literal.size() || std::memcmp(at, literal.data(), literal.size()) != 0) {
        return nullptr;
    }
    return at + literal.size();
}

std::optional<Json> fullRead(const Byte* at, const Byte* end) {
    return json::parse(std::string_view(reinterpret_cast<const char*>(at), std::size_t(end - at)));
}

}  // namespace

const Byte* skipSpace(const Byte* at, const Byte* end) {
    while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) {
        ++at;
    }
    return at;
}

// Expects at to stand on the opening quote and returns the place just past the closing one.
// Nothing is decoded; escapes and UTF-8 are only checked.
const Byte* stringEnd(const Byte* at, const Byte* end) {
    ++at;
    for (;;) {
        at = plainJsonTextEnd(at, end);
        if (at == end) {
            return nullptr;
        }
        const Byte byte = *at;
        if (byte == '"') {
            return at + 1;
        }
        if (byte == '\\') {
            if (end - at < 2) {
                return nullptr;
            }
            const Byte escaped = at[1];
            if (escaped == 'u') {
                // The full reader refuses a low surrogate first and a high one
                // that no escaped low one follows.
                unsigned unit = 0;
                // The four digits start after the backslash and the u, and readHex4 itself checks
                // that they lie before the end.
                if (!readHex4(at + 2, end, unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
                    return nullptr;
                }
                at += 6;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    unsigned low = 0;
                    // A pair such as D83D and DE00 passes as two escapes of six bytes each. The
                    // first 6 are already skipped, so the length is tested again before at[0] and
                    // at[1] are read.
                    if (end - at < 2 || at[0] != '\\' || at[1] != 'u' || !readHex4(at + 2, end, low) ||
                        low < 0xDC00 || low > 0xDFFF) {
                        return nullptr;
                    }
                    at += 6;
                }
            } else if (std::string_view("\"\\/bfnrt").find(char(escaped)) != std::string_view::npos) {
                at += 2;
            } else {
                return nullptr;
            }
        } else if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(at, end);
            if (length == 0) {
                return nullptr;
            }
            at += length;
        } else {
            return nullptr;  // a control character
        }
    }
}

// Checks the JSON number grammar and estimates the size. A nullptr does not prove the number
// wrong: it may just be too large for the estimate to vouch for.
const Byte* numberEnd(const Byte* at, const Byte* end) {
    if (at != end && *at == '-') {
        ++at;
    }
    if (at == end || !isDigit(*at)) {
        return nullptr;
    }
    const Byte* integer = at;
    // A leading zero stands alone: in "012" the number ends after the 0, and the 1 is left for the
    // caller to meet.
    if (*at == '0') {
        ++at;
    } else {
        while (at != end && isDigit(*at)) {
            ++at;
        }
    }
    // The count of integer digits plus the exponent bounds the value: 12.5e3 has 2 + 3 = 5 and is
    // below 10^5. Fraction digits cannot raise that bound.
    long magnitude = at - integer;
    if (at != end && *at == '.') {
        const Byte* fraction = ++at;
        while (at != end && isDigit(*at)) {
            ++at;
        }
        if (at == fraction) {
            return nullptr;
        }
    }
    if (at != end && (*at == 'e' || *at == 'E')) {
        ++at;
        bool negative = false;
        if (at != end && (*at == '+' || *at == '-')) {
            negative = *at == '-';
            ++at;
        }
        const Byte* digits = at;
        long exponent = 0;
        while (at != end && isDigit(*at)) {
            // Capped well past any safe magnitude: a capped negative exponent
            // only makes the estimate larger.
            exponent = exponent < 100000 ? exponent * 10 + (*at - '0') : exponent;
            ++at;
        }
        if (at == digits) {
            return nullptr;
        }
        magnitude += negative ? -exponent : exponent;
    }
    // The estimate errs on the careful side: 1e308 fits a double, but counts 1 + 308 = 309 and is
    // refused.
    return magnitude <= largestSafeMagnitude ? at : nullptr;
}

// Reads the first byte unchecked, so at must not be the end. Any byte that starts no other scalar
// goes to numberEnd, which refuses it unless it is a digit or a minus.
const Byte* scalarEnd(const Byte* at, const Byte* end) {
    switch (*at) {
        case '"':
            return stringEnd(at, end);
        case 't':
            return literalEnd(at, end, "true");
        case 'f':
            return literalEnd(at, end, "false");
        case 'n':
            return literalEnd(at, end, "null");
        default:
            return numberEnd(at, end);
    }
}

// Keeps the open brackets in a string instead of calling itself, so deep nesting does not use up
// the call stack. For {"a":[1,2]} the string grows to "}]", loses the ] after the 2 and the } at
// the end, and the walk stops when it is empty. Space after the value is not skipped.
const Byte* valueEnd(const Byte* at, const Byte* end) {
    // The closer each open object or array waits for, innermost last.
    std::string open;
    for (;;) {
        // A value: an object's member starts with its key.
        at = skipSpace(at, end);
        if (at == end) {
            return nullptr;
        }
        // Inside an object a key and a colon must come first, after a comma too, so {"a":1,} is
        // refused at its closing brace.
        if (!open.empty() && open.back() == '}') {
            if (*at != '"' || (at = stringEnd(at, end)) == nullptr) {
                return nullptr;
            }
            at = skipSpace(at, end);
            if (at == end || *at != ':') {
                return nullptr;
            }
            at = skipSpace(at + 1, end);
            if (at == end) {
                return nullptr;
            }
        }
        if (*at == '{' || *at == '[') {
            const char closer = *at == '{' ? '}' : ']';
            at = skipSpace(at + 1, end);
            // An empty object or array is closed here and nowhere else. After a comma a closer is
            // no value, so [1,] is refused.
            if (at != end && *at == Byte(closer)) {
                ++at;
            } else {
                open.push_back(closer);
                continue;
            }
        } else if ((at = scalarEnd(at, end)) == nullptr) {
            return nullptr;
        }
        // The value is whole: close what it ends, or go on to the next element.
        for (;;) {
            if (open.empty()) {
                return at;
            }
            at = skipSpace(at, end);
            if (at == end) {
                return nullptr;
            }
            if (*at == ',') {
                ++at;
                break;
            }
            // The closer has to fit the innermost opener: [1} stops here.
            if (*at != Byte(open.back())) {
                return nullptr;
            }
            ++at;
            open.pop_back();
        }
    }
}

// Takes exactly one value as valueEnd delimited it, without space around it; the reads below rest
// on that and do not check the grammar again.
std::optional<Json> valueOf(const Byte* at, const Byte* end) {
    switch (*at) {
        case '"':
            // Leaves out both quotes, hence the 2: for "abc" with its quotes, 5 bytes, it searches
            // 3. Without a backslash the bytes are already the text; with one, the full parser
            // decodes the escapes.
            if (std::memchr(at + 1, '\\', std::size_t(end - at - 2)) != nullptr) {
                return fullRead(at, end);
            }
            return Json(std::string(reinterpret_cast<const char*>(at + 1), std::size_t(end - at - 2)));
        case 't':
            return Json(true);
        case 'f':
            return Json(false);
        case 'n':
            return Json();
        case '[': {
            Json array = Json::array();
            // Each element is delimited, then built by this same method. An element that fails
            // stops the walk, and the comparison with end makes sure the array fills its whole
            // range.
            const bool read = arrayElements(at, end, [&array, end](const Byte* element) -> const Byte* {
                                  const Byte* elementEnd = valueEnd(element, end);
                                  std::optional<Json> value =
                                      elementEnd ? valueOf(element, elementEnd) : std::nullopt;
                                  if (!value) {
                                      return nullptr;
                                  }
                                  array.push_back(std::move(*value));
                                  return elementEnd;
                              }) == end;
            return read ? std::optional<Json>(std::move(array)) : std::nullopt;
        }
        case '{':
            return fullRead(at, end);
        default:
            break;
    }
    // An integer the full reader keeps as one: unsigned unless it has a sign.
    const bool negative = *at == '-';
    const Byte* digits = negative ? at + 1 : at;
    // A point, an exponent or more than 18 digits goes to the full parser. Any 18 digits stay
    // below 2^63, so neither the sum below nor its negation can overflow.
    if (end - digits > surelyFittingDigits ||
        std::find_if(digits, end, [](Byte byte) { return !isDigit(byte); }) != end) {
        return fullRead(at, end);
    }
    std::uint64_t magnitude = 0;
    for (const Byte* digit = digits; digit != end; ++digit) {
        magnitude = magnitude * 10 + std::uint64_t(*digit - '0');
    }
    // The sign decides the stored type: "-42" becomes a signed integer, "42" an unsigned one.
    if (negative) {
        return Json(-std::int64_t(magnitude));
    }
    return Json(magnitude);
}

// Groups the keys by length, so that a lookup compares only those as long as the name sought. For
// id, name and at, byLength_ becomes 0, 2, 1 and lengthStarts_ becomes 0, 0, 0, 2, 2, 3: keys of
// length 2 lie at places 0 and 1, the one of length 4 at place 2.
ObjectFields::ObjectFields(std::span<const std::string_view> keys)
    : keys_(keys), starts_(keys.size()), ends_(keys.size()), values_(keys.size()) {
    std::size_t longest = 0;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        byLength_.push_back(index);
        longest = std::max(longest, keys[index].size());
    }
    std::stable_sort(byLength_.begin(), byLength_.end(),
                     [keys](std::size_t a, std::size_t b) { return keys[a].size() < keys[b].size(); });
    lengthStarts_.assign(longest + 2, 0);
    for (const std::size_t index : byLength_) {
        // Counted one place further on, so that the running sum below turns the counts into the
        // start of each length, with the next entry as its end.
        ++lengthStarts_[keys[index].size() + 1];
    }
    for (std::size_t length = 1; length < lengthStarts_.size(); ++length) {
        lengthStarts_[length] += lengthStarts_[length - 1];
    }
}

// Returns the place past the object, or nullptr. After a nullptr the fields can mix this object
// with the one read before, so value and contains have meaning only after a successful read.
const Byte* ObjectFields::read(const Byte* at, const Byte* end) {
    // A null start marks a key as absent, so marks left by an earlier read have to go first.
    std::fill(starts_.begin(), starts_.end(), nullptr);
    if (at == end || *at != '{') {
        return nullptr;
    }
    const Byte* past = objectMembers(at, end, [this, end](std::string_view key, const Byte* value) -> const Byte* {
        // Keys are compared as raw bytes, and an escaped spelling of a wanted name would be missed
        // without notice; the whole object is refused instead.
        if (key.find('\\') != std::string_view::npos) {
            return nullptr;
        }
        // Members nobody asked for are also walked to their end, but no value is built for them.
        // When a key occurs twice, the later range replaces the earlier one.
        const Byte* valueEnd = json_text::valueEnd(value, end);
        const std::size_t index = indexOf(key);
        if (index != keys_.size()) {
            starts_[index] = value;
            ends_[index] = valueEnd;
        }
        return valueEnd;
    });
    if (past == nullptr) {
        return nullptr;
    }
    for (std::size_t index = 0; index < keys_.size(); ++index) {
        if (starts_[index] == nullptr) {
            // Clears what an earlier read may have left under this key.
            values_[index] = Json();
            continue;
        }
        std::optional<Json> value = valueOf(starts_[index], ends_[index]);
        if (!value) {
            return nullptr;
        }
        values_[index] = std::move(*value);
    }
    return past;
}

// Gives keys_.size() when there is no such key; callers test for that before indexing. Of equal
// keys the first is found, as the sort keeps their order.
std::size_t ObjectFields::indexOf(std::string_view key) const {
    // Longer than every key, so lengthStarts_ has no entry for it: with a longest key of 4 it
    // holds 6 entries, and a name of 5 already stops here.
    if (key.size() + 1 >= lengthStarts_.size()) {
        return keys_.size();
    }
    for (std::size_t at = lengthStarts_[key.size()]; at < lengthStarts_[key.size() + 1]; ++at) {
        if (std::memcmp(keys_[byLength_[at]].data(), key.data(), key.size()) == 0) {
            return byLength_[at];
        }
    }
    return keys_.size();
}

// An unknown key, an absent member and an explicit null all read as null; contains tells the last
// from the others. The next read overwrites the value the reference leads to.
const Json& ObjectFields::value(std::string_view key) const {
    static const Json null;
    const std::size_t index = indexOf(key);
    return index == keys_.size() ? null : values_[index];
}

bool ObjectFields::contains(std::string_view key) const {
    const std::size_t index = indexOf(key);
    return index != keys_.size() && starts_[index] != nullptr;
}

}  // namespace verdane::json_text
