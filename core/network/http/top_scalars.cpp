#include "core/network/http/top_scalars.h"

#include "core/json/utf8_sequence.h"

#include <cstring>
#include <string>

namespace verdane {
namespace {

// Reads a whole JSON document but keeps only the members of its top object
// that are no object or array: a large "data" is checked as JSON and never
// built into a tree.
class TopMembersScan final : public nlohmann::json_sax<Json> {
public:
    Json& members() { return members_; }

    bool null() override { return keep(Json()); }
    bool boolean(bool value) override { return keep(Json(value)); }
    bool number_integer(number_integer_t value) override { return keep(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return keep(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return keep(Json(value)); }
    bool string(string_t& value) override { return keep(Json(std::move(value))); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        topIsObject_ = topIsObject_ || depth_ == 0;
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (depth_ == 1) {
            key_ = std::move(name);
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool keep(Json value) {
        if (depth_ == 1 && topIsObject_) {
            members_[key_] = std::move(value);
        }
        return true;
    }

    Json members_ = Json::object();
    string_t key_;
    int depth_ = 0;
    bool topIsObject_ = false;
};

using JsonByte = unsigned char;

// The largest power of ten a number may reach and still surely fit a double:
// the full reader rejects a number that overflows to infinity.
constexpr long largestSafeMagnitude = 308;

bool isJsonDigit(JsonByte byte) { return byte >= '0' && byte <= '9'; }

const JsonByte* skipJsonSpace(const JsonByte* at, const JsonByte* end) {
    while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) {
        ++at;
    }
    return at;
}

bool readJsonHex4(const JsonByte* at, const JsonByte* end, unsigned& unit) {
    if (end - at < 4) {
        return false;
    }
    unit = 0;
    for (int index = 0; index < 4; ++index) {
        const JsonByte byte = at[index];
        unsigned digit = 0;
        if (isJsonDigit(byte)) {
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

// Past the closing quote of the string whose opening quote is at `at`, or
// null. A low surrogate is well formed only after a high one: any surrogate
// outside such a pair leaves the verdict to the full reader.
const JsonByte* jsonStringEnd(const JsonByte* at, const JsonByte* end) {
    ++at;
    for (;;) {
        at = plainJsonTextEnd(at, end);
        if (at == end) {
            return nullptr;
        }
        const JsonByte byte = *at;
        if (byte == '"') {
            return at + 1;
        }
        if (byte == '\\') {
            if (end - at < 2) {
                return nullptr;
            }
            const JsonByte escaped = at[1];
            if (escaped == 'u') {
                unsigned unit = 0;
                if (!readJsonHex4(at + 2, end, unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) {
                    return nullptr;
                }
                at += 6;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    unsigned low = 0;
                    if (end - at < 2 || at[0] != '\\' || at[1] != 'u' || !readJsonHex4(at + 2, end, low) ||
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

// Past the number at `at`, or null when it is malformed or its magnitude
// could overflow a double.
const JsonByte* jsonNumberEnd(const JsonByte* at, const JsonByte* end) {
    if (at != end && *at == '-') {
        ++at;
    }
    if (at == end || !isJsonDigit(*at)) {
        return nullptr;
    }
    const JsonByte* integer = at;
    if (*at == '0') {
        ++at;
    } else {
        while (at != end && isJsonDigit(*at)) {
            ++at;
        }
    }
    long magnitude = at - integer;
    if (at != end && *at == '.') {
        const JsonByte* fraction = ++at;
        while (at != end && isJsonDigit(*at)) {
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
        const JsonByte* digits = at;
        long exponent = 0;
        while (at != end && isJsonDigit(*at)) {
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
    return magnitude <= largestSafeMagnitude ? at : nullptr;
}

const JsonByte* jsonLiteralEnd(const JsonByte* at, const JsonByte* end, std::string_view literal) {
    if (std::size_t(end - at) < literal.size() || std::memcmp(at, literal.data(), literal.size()) != 0) {
        return nullptr;
    }
    return at + literal.size();
}

// Past the string, number or literal at `at`, or null.
const JsonByte* jsonScalarEnd(const JsonByte* at, const JsonByte* end) {
    switch (*at) {
        case '"':
            return jsonStringEnd(at, end);
        case 't':
            return jsonLiteralEnd(at, end, "true");
        case 'f':
            return jsonLiteralEnd(at, end, "false");
        case 'n':
            return jsonLiteralEnd(at, end, "null");
        default:
            return *at == '-' || isJsonDigit(*at) ? jsonNumberEnd(at, end) : nullptr;
    }
}

// A kept key or value, read by the full reader so that it is exactly its value.
std::optional<Json> readJsonToken(const JsonByte* at, const JsonByte* end) {
    Json value =
        Json::parse(std::string_view(reinterpret_cast<const char*>(at), std::size_t(end - at)), nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Json> readTopScalars(std::string_view text) {
    TopMembersScan scan;
    if (!Json::sax_parse(text, &scan)) {
        return std::nullopt;
    }
    return std::move(scan.members());
}

std::optional<Json> scanTopScalars(std::string_view text) {
    const JsonByte* at = reinterpret_cast<const JsonByte*>(text.data());
    const JsonByte* const end = at + text.size();
    at = skipJsonSpace(at, end);
    if (at == end || *at != '{') {
        return std::nullopt;
    }
    ++at;
    // The closer each open object or array waits for, innermost last.
    std::string closers(1, '}');
    bool justOpened = true;
    Json members = Json::object();
    std::string key;
    for (;;) {
        // A value, a key and its value, or the closer of what just opened.
        at = skipJsonSpace(at, end);
        if (at == end) {
            return std::nullopt;
        }
        if (!justOpened || *at != JsonByte(closers.back())) {
            const bool top = closers.size() == 1;
            if (closers.back() == '}') {
                if (*at != '"') {
                    return std::nullopt;
                }
                const JsonByte* keyEnd = jsonStringEnd(at, end);
                if (keyEnd == nullptr) {
                    return std::nullopt;
                }
                if (top) {
                    std::optional<Json> name = readJsonToken(at, keyEnd);
                    if (!name) {
                        return std::nullopt;
                    }
                    key = std::move(name->get_ref<std::string&>());
                }
                at = skipJsonSpace(keyEnd, end);
                if (at == end || *at != ':') {
                    return std::nullopt;
                }
                at = skipJsonSpace(at + 1, end);
                if (at == end) {
                    return std::nullopt;
                }
            }
            if (*at == '{' || *at == '[') {
                closers.push_back(*at == '{' ? '}' : ']');
                ++at;
                justOpened = true;
                continue;
            }
            const JsonByte* valueEnd = jsonScalarEnd(at, end);
            if (valueEnd == nullptr) {
                return std::nullopt;
            }
            if (top) {
                std::optional<Json> value = readJsonToken(at, valueEnd);
                if (!value) {
                    return std::nullopt;
                }
                members[key] = std::move(*value);
            }
            at = valueEnd;
        }
        justOpened = false;
        // After a value: a comma before the next, or closers.
        for (;;) {
            at = skipJsonSpace(at, end);
            if (at == end) {
                return std::nullopt;
            }
            if (*at == ',') {
                ++at;
                break;
            }
            if (*at != JsonByte(closers.back())) {
                return std::nullopt;
            }
            ++at;
            closers.pop_back();
            if (closers.empty()) {
                if (skipJsonSpace(at, end) != end) {
                    return std::nullopt;
                }
                return members;
            }
        }
    }
}

}  // namespace verdane
