#pragma once
// The stored text of a JSON document: the compact encoding that
// `dump(-1, ' ', false, error_handler_t::replace)` writes (no spaces, text left
// as UTF-8, bytes that are not UTF-8 replaced by U+FFFD), byte for byte, but
// with texts copied in runs instead of decoded one byte at a time: a document
// holding a file of 2 MB is encoded in a fraction of the time.
#include "core/json/json.h"

#include <string>

namespace verdane {

std::string documentText(const Json& document);

}  // namespace verdane
