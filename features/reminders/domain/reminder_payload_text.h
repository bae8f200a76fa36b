#pragma once
// A reminder's payload written straight as compact JSON text, byte for byte
// what json::dump gives for the same ordered object. Twenty thousand payloads
// made as object trees first cost several allocations each; written as text
// a payload is one.
#include "core/json/compact_json.h"

#include <string>
#include <string_view>

namespace verdane {

// One object's fields in order, written into a buffer that is reused from payload to payload.
class ReminderPayloadText {
public:
    // Starts the object in `buffer` with `head`: fields already written as `"key":value` pairs, or empty.
    ReminderPayloadText(std::string& buffer, std::string_view head);

    // `key` is plain ASCII that JSON leaves as it is.
    ReminderPayloadText& field(std::string_view key, const Json& value);
    // `value` is already JSON text.
    ReminderPayloadText& writtenField(std::string_view key, std::string_view value);
    // The whole object's text.
    std::string text();

private:
    void key(std::string_view key);

    std::string& out_;
    bool empty_;
};

}  // namespace verdane
