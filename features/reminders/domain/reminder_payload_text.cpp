/*
 * Builds the object's text by appending to the caller's buffer: the constructor opens the brace,
 * key() puts a comma before every field but the first, and text() closes the object.
 */
#include "features/reminders/domain/reminder_payload_text.h"

namespace verdane {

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
    appendCompactJson(out_, value);
    return *this;
}

ReminderPayloadText& ReminderPayloadText::writtenField(std::string_view name, std::string_view value) {
    key(name);
    out_.append(value);
    return *this;
}

std::string ReminderPayloadText::text() {
    // The brace goes into the buffer itself, so call this once and last; the returned copy
    // survives the buffer's reuse.
    out_.push_back('}');
    return out_;
}

}  // namespace verdane
