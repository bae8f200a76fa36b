#include "features/reminders/domain/reminder_payload_text.h"

#include <charconv>

namespace verdane {
namespace {

// A text that JSON writes as it is between its quotes: printable ASCII but the quote and the backslash.
bool plainText(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

// The common values are written here; anything else (reals, texts that need
// escapes or hold non-ASCII bytes, lists, maps) by nlohmann itself.
void appendJsonText(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        out.append("null");
        return;
    case Json::value_t::boolean:
        out.append(value.get<bool>() ? "true" : "false");
        return;
    case Json::value_t::number_integer:
        appendInteger(out, value.get<Json::number_integer_t>());
        return;
    case Json::value_t::number_unsigned:
        appendInteger(out, value.get<Json::number_unsigned_t>());
        return;
    case Json::value_t::string:
        if (const std::string& text = value.get_ref<const std::string&>(); plainText(text)) {
            out.push_back('"');
            out.append(text);
            out.push_back('"');
            return;
        }
        break;
    default:
        break;
    }
    out.append(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string jsonText(const Json& value) {
    std::string out;
    appendJsonText(out, value);
    return out;
}

ReminderPayloadText::ReminderPayloadText(std::string& buffer, std::string_view head)
    : out_(buffer), empty_(head.empty()) {
    out_.assign(1, '{');
    out_.append(head);
}

void ReminderPayloadText::key(std::string_view key) {
    if (!empty_) {
        out_.push_back(',');
    }
    empty_ = false;
    out_.push_back('"');
    out_.append(key);
    out_.append("\":");
}

ReminderPayloadText& ReminderPayloadText::field(std::string_view name, const Json& value) {
    key(name);
    appendJsonText(out_, value);
    return *this;
}

ReminderPayloadText& ReminderPayloadText::writtenField(std::string_view name, std::string_view value) {
    key(name);
    out_.append(value);
    return *this;
}

std::string ReminderPayloadText::text() {
    out_.push_back('}');
    return out_;
}

}  // namespace verdane
