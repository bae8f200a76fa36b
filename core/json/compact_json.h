#pragma once
// The compact JSON text of a value: what
// `dump(-1, ' ', false, error_handler_t::replace)` writes (no spaces, text left
// as UTF-8, bytes that are not UTF-8 replaced by U+FFFD), byte for byte, but
// written straight into a string, with texts copied in runs instead of decoded
// one byte at a time: a stored document holding a file of 2 MB is encoded in a
// fraction of the time, and payloads made by the thousand cost one string each.
#include "core/json/json.h"

#include <string>

namespace verdane {

void appendCompactJson(std::string& out, const Json& value);
std::string compactJson(const Json& value);

}  // namespace verdane
