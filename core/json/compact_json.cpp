/*
 * Turns a Json value into compact text by walking it recursively and appending each piece to one
 * output string. appendValue picks the form by type and calls itself for members and elements;
 * member names and string values both go through appendText, which copies plain runs and hands
 * single bytes to appendEscape. Reals and texts that are not UTF-8 are left to the library's own
 * dump. Nothing is kept between calls: the output string carries all progress.
 */
#include "core/json/compact_json.h"

#include "core/json/utf8_sequence.h"

#include <charconv>
#include <string_view>

namespace verdane {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// A control without a short form becomes four hex digits: 0x1F is written as a backslash and
// u001f, the 1 from its high half and the f from its low half.
void appendEscape(std::string& out, unsigned char byte) {
    out.push_back('\\');
    switch (byte) {
        case '"':
            out.push_back('"');
            return;
        case '\\':
            out.push_back('\\');
            return;
        case 0x08:
            out.push_back('b');
            return;
        case 0x09:
            out.push_back('t');
            return;
        case 0x0A:
            out.push_back('n');
            return;
        case 0x0C:
            out.push_back('f');
            return;
        case 0x0D:
            out.push_back('r');
            return;
        default:
            out += "u00";
            out.push_back(hexDigits[byte >> 4]);
            out.push_back(hexDigits[byte & 0x0F]);
    }
}

// The text quoted and escaped; runs that need no escape are copied whole.
void appendText(std::string& out, const std::string& text) {
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = at + text.size();
    // Remembered so that the fallback below can drop the opening quote and all that was copied
    // after it, but nothing written before this text.
    const std::size_t start = out.size();
    out.push_back('"');
    const unsigned char* run = at;
    while (at != end) {
        at = plainJsonTextEnd(at, end);
        if (at == end) {
            break;
        }
        const unsigned char byte = *at;
        if (byte >= 0x80) {
            const std::size_t length = utf8SequenceLength(at, end);
            if (length == 0) {
                // Not UTF-8: the library replaces what it cannot decode by its own rules.
                out.resize(start);
                // The dump brings its own quotes and covers the whole text, not just the part from
                // the bad byte on.
                out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
                return;
            }
            // The sequence stays in the current run, as run does not move: it is copied together
            // with the plain text around it.
            at += length;
        } else {
            // A quote, a backslash or a control.
            out.append(reinterpret_cast<const char*>(run), std::size_t(at - run));
            appendEscape(out, byte);
            run = ++at;
        }
    }
    out.append(reinterpret_cast<const char*>(run), std::size_t(at - run));
    out.push_back('"');
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    // The longest 64-bit values take 20 characters, such as -9223372036854775808, so the
    // conversion cannot run out of room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, std::size_t(written.ptr - digits));
}

void appendValue(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                appendText(out, name);
                out.push_back(':');
                appendValue(out, member);
            }
            out.push_back('}');
            return;
        }
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const Json& element : value.get_ref<const Json::array_t&>()) {
                if (!first) {
                    out.push_back(',');
                }
                first = false;
                appendValue(out, element);
            }
            out.push_back(']');
            return;
        }
        case Json::value_t::string:
            appendText(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::null:
            out += "null";
            return;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            appendInteger(out, value.get<Json::number_integer_t>());
            return;
        // Kept apart from the signed case: read as signed, a value above 9223372036854775807 would
        // come out negative.
        case Json::value_t::number_unsigned:
            appendInteger(out, value.get<Json::number_unsigned_t>());
            return;
        default:
            // Reals (shortest round-trip form, "-0.0", null for NaN) and the rest: the library's own forms.
            out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

}  // namespace

// What out already holds stays in front, so several values can be written into one string.
void appendCompactJson(std::string& out, const Json& value) { appendValue(out, value); }

std::string compactJson(const Json& value) {
    std::string text;
    appendValue(text, value);
    return text;
}

}  // namespace verdane
