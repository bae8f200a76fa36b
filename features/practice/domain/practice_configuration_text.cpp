#include "features/practice/domain/practice_configuration_text.h"

#include "core/json/utf8_sequence.h"

#include <vector>

namespace verdane {
namespace {

// Longer integer parts could overflow a double, which the parser refuses.
constexpr int plainIntegerDigits = 300;

class PlainJsonReader {
public:
    explicit PlainJsonReader(std::string_view text)
        : at_(reinterpret_cast<const unsigned char*>(text.data())), end_(at_ + text.size()) {}

    bool atEnd() const { return at_ == end_; }

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) {
            ++at_;
        }
    }

    bool take(unsigned char expected) {
        if (at_ == end_ || *at_ != expected) {
            return false;
        }
        ++at_;
        return true;
    }

    bool next(unsigned char expected) const { return at_ != end_ && *at_ == expected; }
    bool nextDigit() const { return at_ != end_ && *at_ >= '0' && *at_ <= '9'; }

    // A string at the reader; `raw` gets its bytes between the quotes (escapes as written).
    bool string(std::string_view* raw = nullptr) {
        if (!take('"')) {
            return false;
        }
        const unsigned char* start = at_;
        while (at_ != end_) {
            at_ = plainJsonTextEnd(at_, end_);
            if (at_ == end_) {
                break;
            }
            const unsigned char byte = *at_;
            if (byte == '"') {
                if (raw) {
                    *raw = std::string_view(reinterpret_cast<const char*>(start), std::size_t(at_ - start));
                }
                ++at_;
                return true;
            }
            if (byte == '\\') {
                ++at_;
                if (at_ == end_) {
                    return false;
                }
                switch (*at_) {
                    case '"':
                    case '\\':
                    case '/':
                    case 'b':
                    case 'f':
                    case 'n':
                    case 'r':
                    case 't':
                        ++at_;
                        continue;
                    default:
                        return false;  // \u (its surrogate rules are the parser's) or no escape at all
                }
            }
            if (byte < 0x20 || !utf8Sequence()) {
                return false;
            }
        }
        return false;
    }

    // A number without an exponent; `one` tells whether it was written as 1.
    bool number(bool* one = nullptr) {
        const unsigned char* start = at_;
        take('-');
        if (!take('0') && (!nextDigit() || digits() > plainIntegerDigits)) {
            return false;
        }
        if (take('.') && digits() == 0) {
            return false;
        }
        if (next('e') || next('E')) {
            return false;
        }
        if (one) {
            *one = at_ - start == 1 && *start == '1';
        }
        return true;
    }

    // Any value, containers read with a stack of their own rather than by recursion.
    bool value() {
        std::vector<unsigned char> open;
        for (;;) {
            skipSpace();
            if (take('{')) {
                skipSpace();
                if (!take('}')) {
                    open.push_back('}');
                    if (!member()) {
                        return false;
                    }
                    continue;
                }
            } else if (take('[')) {
                skipSpace();
                if (!take(']')) {
                    open.push_back(']');
                    continue;
                }
            } else if (!scalar()) {
                return false;
            }
            // The value is whole: close what it ends, or go on to the next element.
            for (;;) {
                if (open.empty()) {
                    return true;
                }
                skipSpace();
                if (take(',')) {
                    if (open.back() == '}' && !member()) {
                        return false;
                    }
                    break;
                }
                if (!take(open.back())) {
                    return false;
                }
                open.pop_back();
            }
        }
    }

    // A member's name and its colon; `raw` as for string().
    bool member(std::string_view* raw = nullptr) {
        skipSpace();
        if (!string(raw)) {
            return false;
        }
        skipSpace();
        return take(':');
    }

private:
    std::size_t digits() {
        const unsigned char* start = at_;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
            ++at_;
        }
        return std::size_t(at_ - start);
    }

    bool literal(std::string_view word) {
        if (std::size_t(end_ - at_) < word.size() ||
            std::string_view(reinterpret_cast<const char*>(at_), word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool scalar() {
        if (at_ == end_) {
            return false;
        }
        switch (*at_) {
            case '"':
                return string();
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                return number();
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong form, no surrogate, nothing past U+10FFFF).
    bool utf8Sequence() {
        const std::size_t length = utf8SequenceLength(at_, end_);
        at_ += length;
        return length != 0;
    }

    const unsigned char* at_;
    const unsigned char* end_;
};

}  // namespace

bool plainVersionOneConfiguration(std::string_view utf8) {
    PlainJsonReader reader(utf8);
    reader.skipSpace();
    if (!reader.take('{')) {
        return false;
    }
    bool versionOne = false;
    bool itemsList = false;
    reader.skipSpace();
    if (!reader.take('}')) {
        for (;;) {
            std::string_view name;
            if (!reader.member(&name) || name.find('\\') != std::string_view::npos) {
                return false;
            }
            reader.skipSpace();
            // A later member of the same name is the one the parsed document keeps.
            if (name == "schemaVersion") {
                versionOne = false;
            } else if (name == "items") {
                itemsList = reader.next('[');
            }
            const bool read = name == "schemaVersion" && (reader.next('-') || reader.nextDigit())
                                  ? reader.number(&versionOne)
                                  : reader.value();
            if (!read) {
                return false;
            }
            reader.skipSpace();
            if (reader.take('}')) {
                break;
            }
            if (!reader.take(',')) {
                return false;
            }
        }
    }
    reader.skipSpace();
    return reader.atEnd() && versionOne && itemsList;
}

}  // namespace verdane
