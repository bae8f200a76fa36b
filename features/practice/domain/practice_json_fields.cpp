/*
 * Reads typed values out of JSON maps, with present as the common base that makes a missing key
 * and a null value look the same. The scalar readers and textsUnder then check the type and throw
 * TypeError, while the object list readers throw DataFormatException. Pointers and references
 * handed out point into the caller's JSON, so that must outlive them.
 */
#include "features/practice/domain/practice_json_fields.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"

#include <cmath>

namespace verdane::practice_json {
namespace {

QString keyText(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// The noreturn mark matters: callers dereference right after a failed check would have come here,
// and integerOf ends with this call instead of a return.
[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw TypeError(QStringLiteral("Practice field %1 is not %2").arg(keyText(key), QString::fromLatin1(expected)));
}

}  // namespace

// The pointer stays valid only while the object lives unchanged. An argument that is no object
// counts as having no keys, so the optional readers give none for it and the required ones throw.
const Json* present(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    // A walk over the keys, compared in place: find() would build a key string on every read.
    for (auto item = object.begin(); item != object.end(); ++item) {
        if (item.key() == key) {
            return item->is_null() ? nullptr : &*item;
        }
    }
    return nullptr;
}

qint64 integerOf(const Json& value, std::string_view key) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Infinity and NaN have no integer form, so they are refused before the cast.
        if (!std::isfinite(number)) {
            wrongType(key, "a finite number");
        }
        // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
        return static_cast<qint64>(std::trunc(number));
    }
    wrongType(key, "a number");
}

bool isWholeNumber(const Json& value) {
    if (value.is_number_integer()) {
        return true;
    }
    // The finite check is needed because infinity equals its own truncation and would pass as
    // whole.
    return value.is_number_float() && std::isfinite(value.get<double>()) &&
           std::trunc(value.get<double>()) == value.get<double>();
}

QString requiredText(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr || !value->is_string()) {
        wrongType(key, "a text");
    }
    return json::toQt(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongType(key, "a text");
    }
    return json::toQt(value->get<std::string>());
}

qint64 requiredInteger(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        wrongType(key, "a number");
    }
    return integerOf(*value, key);
}

// Absent and null give none, but a value of another type still throws: "5" as a text is an error
// here, not 5.
std::optional<qint64> optionalInteger(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return integerOf(*value, key);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongType(key, "a bool");
    }
    return value->get<bool>();
}

std::optional<QString> textForm(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // A string comes back without quotes, while 3 becomes "3" and an object its JSON text, so no
    // present value is refused.
    return value->is_string() ? json::toQt(value->get<std::string>()) : json::dump(*value);
}

const Json& objectListUnder(const Json& object, std::string_view key) {
    // Static, so that the returned reference stays valid after the call when there is no list to
    // refer to.
    static const Json none = Json::array();
    const Json* value = present(object, key);
    if (value == nullptr) {
        return none;
    }
    if (!value->is_array()) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    // The whole list is checked before it is returned, so callers can treat its elements as
    // objects without asking again.
    for (const Json& element : *value) {
        if (!element.is_object()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
    }
    return *value;
}

std::vector<Json> objectsUnder(const Json& object, std::string_view key) {
    const Json& list = objectListUnder(object, key);
    // The copies don't depend on the source, unlike the reference from objectListUnder.
    return std::vector<Json>(list.begin(), list.end());
}

QStringList textsUnder(const Json& object, std::string_view key) {
    const Json* value = present(object, key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_array()) {
        wrongType(key, "a list of texts");
    }
    QStringList texts;
    for (const Json& element : *value) {
        // One element that is not a text, null included, fails the whole list; none is skipped.
        if (!element.is_string()) {
            wrongType(key, "a list of texts");
        }
        texts.push_back(json::toQt(element.get<std::string>()));
    }
    return texts;
}

}  // namespace verdane::practice_json
