/*
 * Reads a JSON text in one forward pass over its bytes and hands each member to a callback as soon
 * as its value is read. FlatReader keeps a cursor that its helpers move forward, and two buffers
 * that are filled only when a key or a text value has escapes. The pass gives up at the first
 * thing it does not take, and by then some members may already have been handed out, so a caller
 * must drop what it gathered. parseAiEventJson does so and has the general parser read the same
 * text from its start.
 */
#include "core/network/ai_stream/ai_event_json.h"

#include "core/json/utf8_sequence.h"

#include <array>
#include <cstdint>

namespace verdane {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The bytes a text takes as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlain = [] {
    // Entries the loop does not reach stay false: control bytes below 0x20, which JSON forbids raw
    // in a text, and bytes from 0x80 up, which must first pass the UTF-8 check.
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[c] = c != '"' && c != '\\';
    }
    return plain;
}();
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool inRange(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// Gives 0 to 15, or -1 for a char that is no hex digit, on which hex4 gives up.
int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The lead byte takes the highest bits and each byte after it six more: 0x20AC becomes E2 82 AC.
// Surrogates are not refused here; unicodeEscape has to join or reject them first.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Reads one flat object; every "false" means "not for this reader", never
// "invalid": the general parser then decides.
class FlatReader {
public:
    explicit FlatReader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    // Calls `member` before the rest of the text is known to be good. A key with escapes is a view
    // of keyCopy_, which the next such key overwrites, so a callback that keeps a key must copy
    // it.
    bool members(const FlatJsonMember& member) {
        skipSpace();
        if (!take('{')) {
            return false;
        }
        skipSpace();
        if (take('}')) {
            return ended();
        }
        // After a comma the loop asks for a quote again, so a trailing comma as in {"a":1,} makes
        // the reader give up.
        while (true) {
            skipSpace();
            std::string_view key;
            if (!take('"') || !text(key, keyCopy_)) {
                return false;
            }
            skipSpace();
            if (!take(':')) {
                return false;
            }
            skipSpace();
            // Made anew for each member: integer adds onto a magnitude of 0, and scalar leaves
            // kind at null and flag at false for "null" and "false".
            FlatJsonValue value;
            if (!scalar(value)) {
                return false;
            }
            member(key, value);
            skipSpace();
            if (take('}')) {
                return ended();
            }
            if (!take(',')) {
                return false;
            }
        }
    }

private:
    // Only white space may follow the closing brace; {} followed by anything else is not taken.
    bool ended() {
        skipSpace();
        return at_ == end_;
    }

    void skipSpace() {
        while (at_ < end_ && isSpace(*at_)) {
            ++at_;
        }
    }

    bool take(char c) {
        if (at_ < end_ && *at_ == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Does not look at what follows the word: in "truex" it takes "true", and members then gives
    // up at the x, which is neither a comma nor a brace.
    bool literal(std::string_view word) {
        if (std::string_view(at_, end_ - at_).starts_with(word)) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    // Picks the reader by the first char. A nested object or array lands in integer, which finds
    // no digit and gives false.
    bool scalar(FlatJsonValue& value) {
        if (at_ == end_) {
            return false;
        }
        switch (*at_) {
            case '"':
                ++at_;
                value.kind = FlatJsonValue::Kind::text;
                return text(value.text, valueCopy_, &value.copied);
            case 't':
                value.kind = FlatJsonValue::Kind::flag;
                value.flag = true;
                return literal("true");
            case 'f':
                value.kind = FlatJsonValue::Kind::flag;
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return integer(value);
        }
    }

    // An integer of at most 18 digits (no real, no overflow).
    bool integer(FlatJsonValue& value) {
        value.negative = take('-');
        const char* const digits = at_;
        if (at_ == end_ || !isDigit(*at_)) {
            return false;
        }
        // A leading zero is the whole number, as JSON has it: for 012 the cursor stops after the 0
        // and members gives up at the 1.
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ < end_ && isDigit(*at_)) {
                ++at_;
            }
        }
        // Eighteen nines are still below the largest signed 64-bit value, so the sum below fits
        // and jsonOf can negate it.
        if (at_ - digits > 18 || (at_ < end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E'))) {
            return false;
        }
        value.kind = FlatJsonValue::Kind::integer;
        for (const char* digit = digits; digit < at_; ++digit) {
            value.magnitude = value.magnitude * 10 + std::uint64_t(*digit - '0');
        }
        return true;
    }

    // The rest of a text after its opening quote: a view of the source when it
    // has no escapes, else of `copy` with them resolved.
    bool text(std::string_view& out, std::string& copy, bool* copied = nullptr) {
        // `start` serves the view given when nothing was escaped; `run` is the first byte not yet
        // copied and moves past each escape.
        const char* const start = at_;
        const char* run = at_;
        bool copying = false;
        while (true) {
            skipPlain();
            if (at_ == end_) {
                return false;
            }
            const unsigned char c = *at_;
            if (c == '"') {
                if (copying) {
                    // What follows the last escape is still uncopied here: in ab\tcd, "ab" and the
                    // tab are in `copy` already and "cd" joins them now.
                    copy.append(run, at_ - run);
                    out = copy;
                    if (copied) {
                        *copied = true;
                    }
                } else {
                    out = std::string_view(start, at_ - start);
                }
                ++at_;
                return true;
            }
            if (c == '\\') {
                if (!copying) {
                    // The buffer may hold an earlier text with escapes, so the first escape of
                    // this one empties it.
                    copy.clear();
                    copying = true;
                }
                // The stretch before the backslash goes in ahead of the resolved char, which keeps
                // the text in order.
                copy.append(run, at_ - run);
                ++at_;
                if (!escape(copy)) {
                    return false;
                }
                run = at_;
            } else if (c < 0x20 || !wellFormed()) {
                return false;
            }
        }
    }

    // Past the bytes a text takes as they are: sixteen at a time where they can be, then one by one.
    void skipPlain() {
        const auto* const end = reinterpret_cast<const unsigned char*>(end_);
        const auto* at = skipPlainJsonAscii(reinterpret_cast<const unsigned char*>(at_), end);
        while (at < end && kPlain[*at]) {
            ++at;
        }
        at_ = reinterpret_cast<const char*>(at);
    }

    // One UTF-8 sequence as Unicode defines a well-formed one.
    bool wellFormed() {
        // Gives 0 past the end. No range below holds 0, so a sequence cut off by the end fails
        // without a read beyond the text.
        const auto byte = [this](std::ptrdiff_t i) { return at_ + i < end_ ? (unsigned char)(at_[i]) : 0; };
        const unsigned char lead = byte(0);
        int length = 0;
        bool ok = false;
        // Leads 0xC0 and 0xC1 are left out, as they could only spell ASCII in two bytes.
        if (inRange(lead, 0xC2, 0xDF)) {
            length = 2;
            ok = inRange(byte(1), 0x80, 0xBF);
        } else if (inRange(lead, 0xE0, 0xEF)) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above
            // 0x9F would be a surrogate.
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            ok = inRange(byte(1), low, high) && inRange(byte(2), 0x80, 0xBF);
        } else if (inRange(lead, 0xF0, 0xF4)) {
            length = 4;
            // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F
            // would pass 0x10FFFF, the last code point.
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            ok = inRange(byte(1), low, high) && inRange(byte(2), 0x80, 0xBF) && inRange(byte(3), 0x80, 0xBF);
        }
        if (!ok) {
            return false;
        }
        at_ += length;
        return true;
    }

    // Starts just after the backslash and appends the char it stands for; a letter JSON does not
    // define gives false.
    bool escape(std::string& out) {
        if (at_ == end_) {
            return false;
        }
        const char c = *at_++;
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out += c;
                return true;
            case 'b':
                out += '\b';
                return true;
            case 'f':
                out += '\f';
                return true;
            case 'n':
                out += '\n';
                return true;
            case 'r':
                out += '\r';
                return true;
            case 't':
                out += '\t';
                return true;
            case 'u':
                return unicodeEscape(out);
            default:
                return false;
        }
    }

    // Four hex digits as a number, or -1 when fewer chars are left or one is no digit: 00e9 runs
    // through 0, 0, 14 to 233.
    int hex4() {
        if (end_ - at_ < 4) {
            return -1;
        }
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(*at_++);
            if (digit < 0) {
                return -1;
            }
            code = code * 16 + digit;
        }
        return code;
    }

    // "\uXXXX", a surrogate only as the first of a pair followed by its second.
    bool unicodeEscape(std::string& out) {
        const int code = hex4();
        if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF)) {
            return false;
        }
        if (code < 0xD800 || code > 0xDBFF) {
            appendUtf8(out, char32_t(code));
            return true;
        }
        // A first half alone is no code point, so its second half must follow at once as another
        // escape.
        if (!literal("\\u")) {
            return false;
        }
        const int low = hex4();
        // This also catches the -1 of hex4, which lies below the range.
        if (low < 0xDC00 || low > 0xDFFF) {
            return false;
        }
        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200, which is
        // 0x1F600.
        appendUtf8(out, 0x10000 + ((char32_t(code) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
        return true;
    }

    const char* at_;
    const char* const end_;
    // Two buffers, because an escaped key and its escaped value are handed over in the same call;
    // with one, the value would overwrite the key.
    std::string keyCopy_;
    std::string valueCopy_;
};

// Copies a text into the result, so the Json stays good after the reader's views are gone.
Json jsonOf(const FlatJsonValue& value) {
    switch (value.kind) {
        case FlatJsonValue::Kind::text:
            return std::string(value.text);
        case FlatJsonValue::Kind::integer:
            // Non-negative integers are unsigned, as Json::parse makes them.
            return value.negative ? Json(-std::int64_t(value.magnitude)) : Json(value.magnitude);
        case FlatJsonValue::Kind::flag:
            return value.flag;
        case FlatJsonValue::Kind::null:
            break;
    }
    return nullptr;
}

}  // namespace

bool readFlatJsonMembers(std::string_view text, const FlatJsonMember& member) {
    return FlatReader(text).members(member);
}

std::optional<Json> readFlatJsonObject(std::string_view text) {
    Json object = Json::object();
    const bool flat = readFlatJsonMembers(text, [&object](std::string_view key, const FlatJsonValue& value) {
        // A repeated key keeps its first place and takes the last value, as with Json::parse.
        object[std::string(key)] = jsonOf(value);
    });
    // On false the object may hold the members read before the reader gave up, so it is dropped
    // whole.
    return flat ? std::optional(std::move(object)) : std::nullopt;
}

std::optional<Json> parseAiEventJson(std::string_view text) {
    if (std::optional<Json> flat = readFlatJsonObject(text)) {
        return flat;
    }
    return json::parse(text);
}

}  // namespace verdane
