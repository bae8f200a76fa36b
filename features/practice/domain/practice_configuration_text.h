#pragma once
// A quick look at a configuration file's text before it is imported as it is:
// one pass over the bytes that vouches for the common case (well-formed JSON
// whose top level is an object with "schemaVersion" written as 1 and an
// "items" list) without building the document. It vouches only where the
// full parser would certainly agree, and stays silent otherwise, for the
// parser to judge: a byte-order mark, an escaped key at the top level, a
// version written other than as 1, a number that might overflow a double, a
// lone surrogate escape (core/json/json_text_reader.h walks the text).
#include <string_view>

namespace verdane {

// True only when the UTF-8 text is JSON the parser accepts, whose top level is
// an object whose last "schemaVersion" is the number 1 and whose last "items"
// is a list. False says nothing about the text.
bool plainVersionOneConfiguration(std::string_view utf8);

}  // namespace verdane
