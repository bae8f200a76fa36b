/*
 * Walks the text once, keeping a bracket depth and an in-string flag, and cuts it at the commas
 * that lie outside both. The returned views point into the caller's text and copy nothing, so that
 * text must outlive them. Broken input leaves through jsonArrayBroken, which throws, so no partial
 * list is returned.
 */
#include "features/goals/infrastructure/json_array_elements.h"

#include "core/error/platform_errors.h"

namespace verdane {
namespace {

bool jsonArrayBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view jsonArrayTrimmed(std::string_view text) {
    while (!text.empty() && jsonArrayBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && jsonArrayBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

[[noreturn]] void jsonArrayBroken(const char* why) { throw FormatException(QString::fromLatin1(why)); }

}  // namespace

std::vector<std::string_view> jsonArrayElements(std::string_view text) {
    const std::string_view array = jsonArrayTrimmed(text);
    if (array.size() < 2 || array.front() != '[' || array.back() != ']') {
        jsonArrayBroken("The text is no JSON array");
    }
    std::vector<std::string_view> elements;
    const std::string_view inner = array.substr(1, array.size() - 2);
    // Handled apart, because the push after the loop would turn "[]" into one empty element.
    if (jsonArrayTrimmed(inner).empty()) {
        return elements;
    }
    int depth = 0;
    bool inString = false;
    size_t start = 0;
    for (size_t i = 0; i < inner.size(); ++i) {
        const char c = inner[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                ++depth;
                break;
            case ']':
            case '}':
                // Text such as "[1],[2]" passes the outer bracket test, but its inner part "1],[2"
                // takes the depth to -1 at the first "]".
                if (--depth < 0) {
                    jsonArrayBroken("The array closes a bracket it never opened");
                }
                break;
            case ',':
                // In [1, {"a":[2,3]}] the comma after 1 stands at depth 0 and cuts; the one
                // between 2 and 3 stands at depth 2 and stays inside its element.
                if (depth == 0) {
                    elements.push_back(jsonArrayTrimmed(inner.substr(start, i - start)));
                    start = i + 1;
                }
                break;
            default:
                break;
        }
    }
    if (inString || depth != 0) {
        jsonArrayBroken("The array leaves a string, bracket or brace open");
    }
    // No comma follows the last element, so the loop leaves it over.
    elements.push_back(jsonArrayTrimmed(inner.substr(start)));
    return elements;
}

}  // namespace verdane
