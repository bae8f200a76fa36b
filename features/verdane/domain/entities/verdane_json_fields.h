#pragma once
// The field readers shared by the action and commitment values and their
// requests: a missing key reads as null, "string only" fields refuse any
// other kind with a TypeError, lenient fields take the converters of
// core/json.
#include "core/json/json.h"
#include "core/json/json_text_reader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace verdane::domain::fields {

// The value under key, or null when the key is missing.
const Json& at(const Json& object, std::string_view key);

// A record's field: its value (null when the record lacks it) and its key,
// which a refusal names. A record read straight from its text gives its
// fields the same way as a document does.
struct Field {
    const Json& value;
    std::string_view key;
};
inline Field field(const Json& object, std::string_view key) { return Field{at(object, key), key}; }
inline Field field(const json_text::ObjectFields& object, std::string_view key) {
    return Field{object.value(key), key};
}

QString requireText(const Field& field);
std::optional<QString> optionalText(const Field& field);
QString lenientText(const Field& field);
// Null and the empty text read as absent.
std::optional<QString> nullableLenientText(const Field& field);
qint64 lenientInt(const Field& field, qint64 whenNull);
std::optional<qint64> nullableLenientInt(const Field& field);
QList<qint64> lenientIntList(const Field& field);
QStringList lenientTextList(const Field& field);
// An array of strings only; null reads as empty.
QStringList textArray(const Field& field);
QDateTime requireTime(const Field& field);
std::optional<QDateTime> optionalTime(const Field& field);

// The same readers over a document's member.
inline QString requireText(const Json& object, std::string_view key) { return requireText(field(object, key)); }
inline std::optional<QString> optionalText(const Json& object, std::string_view key) {
    return optionalText(field(object, key));
}
inline QString lenientText(const Json& object, std::string_view key) { return lenientText(field(object, key)); }
inline std::optional<QString> nullableLenientText(const Json& object, std::string_view key) {
    return nullableLenientText(field(object, key));
}
inline qint64 lenientInt(const Json& object, std::string_view key, qint64 whenNull) {
    return lenientInt(field(object, key), whenNull);
}
inline std::optional<qint64> nullableLenientInt(const Json& object, std::string_view key) {
    return nullableLenientInt(field(object, key));
}
inline QList<qint64> lenientIntList(const Json& object, std::string_view key) {
    return lenientIntList(field(object, key));
}
inline QStringList lenientTextList(const Json& object, std::string_view key) {
    return lenientTextList(field(object, key));
}
inline QStringList textArray(const Json& object, std::string_view key) { return textArray(field(object, key)); }
inline QDateTime requireTime(const Json& object, std::string_view key) { return requireTime(field(object, key)); }
inline std::optional<QDateTime> optionalTime(const Json& object, std::string_view key) {
    return optionalTime(field(object, key));
}

Json nullable(const std::optional<QString>& text);
Json nullable(const std::optional<qint64>& number);
Json nullableMillis(const std::optional<QDateTime>& time);
Json millis(const QDateTime& time);
Json intArray(const QList<qint64>& values);

}  // namespace verdane::domain::fields
