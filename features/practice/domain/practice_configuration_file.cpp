/*
 * Turns the bytes of a configuration file into a JSON object, checking nesting both before and
 * after parsing and reporting each refusal with the same error.
 */
#include "features/practice/domain/practice_configuration_file.h"

#include "core/error/data_format_exception.h"

#include <utility>
#include <vector>

namespace verdane {
namespace {

[[noreturn]] void refuseConfigurationFile() {
    throw DataFormatException(QStringLiteral("PRACTICE_CONFIGURATION_INVALID_JSON"), DataOperation::apiObject);
}

}  // namespace

int jsonNestingDepth(const Json& value) {
    int deepest = 0;
    // An explicit stack replaces recursion, so deep input cannot exhaust the call stack. For
    // {"a":[1]} the object gives 1, the array 2, and the scalar is skipped: the result is 2.
    std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        // Copied, not referenced, because pop_back destroys the element.
        const auto [current, depth] = pending.back();
        pending.pop_back();
        if (!current->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth + 1);
        for (const Json& child : *current) {
            pending.emplace_back(&child, depth + 1);
        }
    }
    return deepest;
}

Json decodeConfigurationFile(const QByteArray& utf8) {
    // Counting brackets first keeps a hostile file from being built as a deep tree at all.
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    if (!json::nestedAtMost(text, kMaximumConfigurationDepth)) {
        refuseConfigurationFile();
    }
    std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object() || jsonNestingDepth(*parsed) > kMaximumConfigurationDepth) {
        refuseConfigurationFile();
    }
    // Erasing a key that is absent does nothing, so no test is needed.
    parsed->erase("defaultPlan");
    return std::move(*parsed);
}

}  // namespace verdane
