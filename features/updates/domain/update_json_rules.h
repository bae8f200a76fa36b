#pragma once
// How the manifest's values are read: integers are JSON integers only (a
// number with a fraction or an exponent is not one), texts are counted in
// UTF-16 code units.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane::updateJson {

// The member when it is a JSON integer within the 64-bit range; nullopt otherwise.
std::optional<qint64> integer(const Json& object, const char* key);
// The member when it is a text of `minimum`..`maximum` UTF-16 units; nullopt otherwise.
std::optional<QString> text(const Json& object, const char* key, qsizetype minimum, qsizetype maximum);
// The member when it is a text; nullopt otherwise.
std::optional<QString> anyText(const Json& object, const char* key);
// Whether the member is a number with a fraction or an exponent.
bool isReal(const Json& object, const char* key);

}  // namespace verdane::updateJson
