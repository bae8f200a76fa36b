#pragma once
// A content configuration read from a file before it is imported: JSON whose
// top level is an object, nested no deeper than the service's writer takes,
// without the plan proposal "defaultPlan" that the import does not carry.
#include "core/json/json.h"

#include <QByteArray>

namespace verdane {

// Objects and arrays nested deeper than this are refused.
inline constexpr int kMaximumConfigurationDepth = 64;

// The configuration to send from the file's UTF-8 text; DataFormatException
// "PRACTICE_CONFIGURATION_INVALID_JSON" for text that is no JSON, a top level
// that is no object, or nesting over the limit.
Json decodeConfigurationFile(const QByteArray& utf8);

// The deepest nesting of objects and arrays in `value` (a scalar is 0).
int jsonNestingDepth(const Json& value);

}  // namespace verdane
