#pragma once
// The readers of the agent records: each converts one JSON value and never
// fails; a missing (or null) or mistyped value gives the reader's default, so
// that a partly malformed answer still yields a usable record.
#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane::ai_json {

// An object unchanged; anything else an empty object.
Json map(const Json& value);
// The text form of any present value; absent gives `fallback`.
QString string(const Json& value, const QString& fallback = {});
// The text form, or nothing for an absent value or an empty text (not trimmed).
std::optional<QString> nullableString(const Json& value);
// An integer; a real truncated toward zero; a text holding an integer parsed.
std::optional<qint64> nullableInt(const Json& value);
qint64 integer(const Json& value, qint64 fallback = 0);
// Any number; a text holding a number parsed.
std::optional<double> nullableNumber(const Json& value);
double number(const Json& value, double fallback = 0);
// A flag; a number is true unless zero; a text is true exactly when it is
// "true" in any case (every other text is false, not the default).
bool flag(const Json& value, bool fallback = false);
// Epoch milliseconds (read as nullableInt) in the device's local time.
std::optional<QDateTime> dateTime(const Json& value);

// The value under `key` of an object; a null value for anything else or a missing key.
const Json& field(const Json& object, const char* key);

}  // namespace verdane::ai_json
