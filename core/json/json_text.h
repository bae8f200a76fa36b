#pragma once
// The text form of a JSON value as views and messages show it: a text as it
// is, an integer in decimal ("3"), a real in its shortest round-trip digits
// with a decimal point or exponent ("3.0", "0.5", "1e+21"), a flag as "true"
// or "false", null as "null", an object or array as its compact JSON.
#include "core/json/json.h"

#include <QString>

namespace verdane::json {

QString textForm(const Json& value);
// The shortest round-trip text of a real; "Infinity", "-Infinity" or "NaN" when not finite.
QString realText(double value);

}  // namespace verdane::json
