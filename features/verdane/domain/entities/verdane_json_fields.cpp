#include "features/verdane/domain/entities/verdane_json_fields.h"

#include "core/error/platform_errors.h"
#include "core/json/lenient_json.h"
#include "core/network/api/user_api.h"

namespace verdane::domain::fields {
namespace {

[[noreturn]] void wrongKind(std::string_view key, const char* expected, const Json& value) {
    throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                        .arg(json::jsonKindName(value), QString::fromLatin1(expected),
                             QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

}  // namespace

const Json& at(const Json& object, std::string_view key) {
    static const Json null;
    if (!object.is_object()) {
        return null;
    }
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

QString requireText(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    if (!value.is_string()) {
        wrongKind(key, "String", value);
    }
    return json::toQt(value.get<std::string>());
}

std::optional<QString> optionalText(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        wrongKind(key, "String?", value);
    }
    return json::toQt(value.get<std::string>());
}

QString lenientText(const Json& object, std::string_view key) { return json::safeStringFromJson(at(object, key)); }

std::optional<QString> nullableLenientText(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) {
        return std::nullopt;
    }
    return json::safeStringFromJson(value);
}

qint64 lenientInt(const Json& object, std::string_view key, qint64 whenNull) {
    const Json& value = at(object, key);
    return value.is_null() ? whenNull : json::safeIntFromJson(value);
}

std::optional<qint64> nullableLenientInt(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    return value.is_null() ? std::nullopt : std::optional(json::safeIntFromJson(value));
}

QList<qint64> lenientIntList(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    return value.is_null() ? QList<qint64>{} : json::safeIntListFromJson(value);
}

QStringList lenientTextList(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    return value.is_null() ? QStringList{} : json::safeStringListFromJson(value);
}

QStringList textArray(const Json& object, std::string_view key) {
    const Json& value = at(object, key);
    if (value.is_null()) {
        return {};
    }
    if (!value.is_array()) {
        wrongKind(key, "List<String>?", value);
    }
    QStringList texts;
    texts.reserve(qsizetype(value.size()));
    for (const Json& element : value) {
        if (!element.is_string()) {
            wrongKind(key, "String", element);
        }
        texts.append(json::toQt(element.get<std::string>()));
    }
    return texts;
}

QDateTime requireTime(const Json& object, std::string_view key) { return dateTimeFromEpochMillis(at(object, key)); }

std::optional<QDateTime> optionalTime(const Json& object, std::string_view key) {
    return nullableDateTimeFromEpochMillis(at(object, key));
}

Json nullable(const std::optional<QString>& text) { return text ? Json(json::toStd(*text)) : Json(); }

Json nullable(const std::optional<qint64>& number) { return number ? Json(*number) : Json(); }

Json nullableMillis(const std::optional<QDateTime>& time) { return time ? Json(dateTimeToEpochMillis(*time)) : Json(); }

Json millis(const QDateTime& time) { return Json(dateTimeToEpochMillis(time)); }

Json intArray(const QList<qint64>& values) {
    Json array = Json::array();
    for (const qint64 value : values) {
        array.push_back(value);
    }
    return array;
}

}  // namespace verdane::domain::fields
