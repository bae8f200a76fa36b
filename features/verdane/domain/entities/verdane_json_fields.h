#pragma once
// The field readers shared by the action and commitment values and their
// requests: a missing key reads as null, "string only" fields refuse any
// other kind with a TypeError, lenient fields take the converters of
// core/json.
#include "core/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace verdane::domain::fields {

// The value under key, or null when the key is missing.
const Json& at(const Json& object, std::string_view key);

QString requireText(const Json& object, std::string_view key);
std::optional<QString> optionalText(const Json& object, std::string_view key);
QString lenientText(const Json& object, std::string_view key);
// Null and the empty text read as absent.
std::optional<QString> nullableLenientText(const Json& object, std::string_view key);
qint64 lenientInt(const Json& object, std::string_view key, qint64 whenNull);
std::optional<qint64> nullableLenientInt(const Json& object, std::string_view key);
QList<qint64> lenientIntList(const Json& object, std::string_view key);
QStringList lenientTextList(const Json& object, std::string_view key);
// An array of strings only; null reads as empty.
QStringList textArray(const Json& object, std::string_view key);
QDateTime requireTime(const Json& object, std::string_view key);
std::optional<QDateTime> optionalTime(const Json& object, std::string_view key);

Json nullable(const std::optional<QString>& text);
Json nullable(const std::optional<qint64>& number);
Json nullableMillis(const std::optional<QDateTime>& time);
Json millis(const QDateTime& time);
Json intArray(const QList<qint64>& values);

}  // namespace verdane::domain::fields
