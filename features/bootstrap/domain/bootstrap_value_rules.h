#pragma once
// How the bootstrap answer's values are read: leniently, as the service's
// other clients read them, except for times outside the representable range.
#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane::bootstrapValue {

// Any value as text; "" when missing or null.
QString text(const Json& object, const char* key);
// As text; nullopt when missing, null or empty.
std::optional<QString> textOrNone(const Json& object, const char* key);
// An integer, a number truncated, a decimal text parsed; nullopt otherwise.
std::optional<qint64> integerOrNone(const Json& object, const char* key);
// The same, 0 instead of nullopt.
qint64 integer(const Json& object, const char* key);
// A boolean, a number that is not 0, or a text equal to "true" in any case.
bool flag(const Json& object, const char* key);
// Epoch milliseconds in local time; nullopt when missing. A value outside
// the representable range fails with a FormatException.
std::optional<QDateTime> time(const Json& object, const char* key);
// A JSON object as is, anything else as an empty object.
Json object(const Json& value);
Json member(const Json& object, const char* key);

}  // namespace verdane::bootstrapValue
