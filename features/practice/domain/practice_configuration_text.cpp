/*
 * Decides in one walk over the top-level members, without building a document, whether a text can
 * skip the full parse.
 */
#include "features/practice/domain/practice_configuration_text.h"

#include "core/json/json_text_reader.h"

namespace verdane {

bool plainVersionOneConfiguration(std::string_view utf8) {
    using namespace json_text;
    const Byte* const end = bytesOf(utf8) + utf8.size();
    const Byte* at = skipSpace(bytesOf(utf8), end);
    if (at == end || *at != '{') {
        return false;
    }
    bool versionOne = false;
    bool itemsList = false;
    at = objectMembers(at, end, [&](std::string_view name, const Byte* value) -> const Byte* {
        // A name with an escape could spell "items" without matching its bytes below, so the walk
        // gives up.
        if (name.find('\\') != std::string_view::npos) {
            return nullptr;
        }
        const Byte* valueEnd = json_text::valueEnd(value, end);
        if (valueEnd == nullptr) {
            return nullptr;
        }
        // A later member of the same name is the one the parsed document keeps.
        if (name == "schemaVersion") {
            // Compares the written form: 1 matches, 1.0 does not.
            versionOne = valueEnd - value == 1 && *value == '1';
        } else if (name == "items") {
            itemsList = *value == '[';
        }
        return valueEnd;
    });
    // Anything but space after the object also gives false.
    return at != nullptr && skipSpace(at, end) == end && versionOne && itemsList;
}

}  // namespace verdane
