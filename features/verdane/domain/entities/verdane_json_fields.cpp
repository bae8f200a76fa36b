/*
 * Decides, field by field, what null and a wrong kind mean when a record is read, and writes
 * optional values back as JSON. Callers pair a value with its key first; strict readers then
 * refuse a bad kind with an error naming that key, while lenient ones hand it to the shared
 * converters. On the way out an absent value becomes null.
 */
#include "features/verdane/domain/entities/verdane_json_fields.h"

#include "core/error/platform_errors.h"
#include "core/json/lenient_json.h"
#include "core/network/api/user_api.h"

namespace verdane::domain::fields {
namespace {

// Never returns, so readers can call it as a guard and go on as if the kind were right. The key is
// converted with its explicit size because a string_view need not end in a zero byte.
[[noreturn]] void wrongKind(std::string_view key, const char* expected, const Json& value) {
    throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                        .arg(json::jsonKindName(value), QString::fromLatin1(expected),
                             QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

}  // namespace

const Json& at(const Json& object, std::string_view key) {
    // One shared constant gives missing keys something to refer to. The reference returned
    // otherwise points into `object`, so it must not outlive it.
    static const Json null;
    if (!object.is_object()) {
        return null;
    }
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// Null is refused as well, being no string; empty text is accepted.
QString requireText(const Field& field) {
    if (!field.value.is_string()) {
        wrongKind(field.key, "String", field.value);
    }
    return json::toQt(field.value.get<std::string>());
}

// Empty text stays present here, unlike in nullableLenientText.
std::optional<QString> optionalText(const Field& field) {
    if (field.value.is_null()) {
        return std::nullopt;
    }
    if (!field.value.is_string()) {
        wrongKind(field.key, "String?", field.value);
    }
    return json::toQt(field.value.get<std::string>());
}

QString lenientText(const Field& field) { return json::safeStringFromJson(field.value); }

std::optional<QString> nullableLenientText(const Field& field) {
    const Json& value = field.value;
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) {
        return std::nullopt;
    }
    return json::safeStringFromJson(value);
}

// The default replaces null only; any other kind is left to the converter.
qint64 lenientInt(const Field& field, qint64 whenNull) {
    return field.value.is_null() ? whenNull : json::safeIntFromJson(field.value);
}

// Keeps an absent number distinct from 0.
std::optional<qint64> nullableLenientInt(const Field& field) {
    return field.value.is_null() ? std::nullopt : std::optional(json::safeIntFromJson(field.value));
}

QList<qint64> lenientIntList(const Field& field) {
    return field.value.is_null() ? QList<qint64>{} : json::safeIntListFromJson(field.value);
}

QStringList lenientTextList(const Field& field) {
    return field.value.is_null() ? QStringList{} : json::safeStringListFromJson(field.value);
}

QStringList textArray(const Field& field) {
    const Json& value = field.value;
    if (value.is_null()) {
        return {};
    }
    if (!value.is_array()) {
        wrongKind(field.key, "List<String>?", value);
    }
    QStringList texts;
    texts.reserve(qsizetype(value.size()));
    for (const Json& element : value) {
        // A null element is refused too, so ["a", null] throws instead of giving a shorter list.
        if (!element.is_string()) {
            wrongKind(field.key, "String", element);
        }
        texts.append(json::toQt(element.get<std::string>()));
    }
    return texts;
}

// Null is not checked here but passed on to the converter.
QDateTime requireTime(const Field& field) { return dateTimeFromEpochMillis(field.value); }

std::optional<QDateTime> optionalTime(const Field& field) { return nullableDateTimeFromEpochMillis(field.value); }

// Present but empty text is written as "", not as null.
Json nullable(const std::optional<QString>& text) { return text ? Json(json::toStd(*text)) : Json(); }

Json nullable(const std::optional<qint64>& number) { return number ? Json(*number) : Json(); }

Json nullableMillis(const std::optional<QDateTime>& time) { return time ? Json(dateTimeToEpochMillis(*time)) : Json(); }

Json millis(const QDateTime& time) { return Json(dateTimeToEpochMillis(time)); }

Json intArray(const QList<qint64>& values) {
    // Starting from an array makes an empty list write [] instead of null.
    Json array = Json::array();
    for (const qint64 value : values) {
        array.push_back(value);
    }
    return array;
}

}  // namespace verdane::domain::fields
