/*
 * Looks a member up by key and hands it out only when its JSON type fits, so that a missing
 * member, a wrong type and a non-object all end as nullopt or false, without an exception.
 */
#include "features/updates/domain/update_json_rules.h"

#include <limits>

namespace verdane::updateJson {
namespace {

// The pointer refers into `object` and is valid only while that lives unchanged.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<qint64> integer(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    // Non-negative integers are parsed as unsigned and can exceed the signed range.
    // 9223372036854775807 passes; 9223372036854775808 gives nullopt instead of wrapping to a
    // negative number.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return static_cast<qint64>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

std::optional<QString> anyText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> text(const Json& object, const char* key, qsizetype minimum, qsizetype maximum) {
    std::optional<QString> value = anyText(object, key);
    if (!value || value->size() < minimum || value->size() > maximum) {
        return std::nullopt;
    }
    return value;
}

bool isReal(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value != nullptr && value->is_number_float();
}

}  // namespace verdane::updateJson
