#pragma once
// Conversions between the exports' UTF-16 strings and libcurl's byte strings.
#include <string>
#include <string_view>

namespace verdane::http {

// UTF-8 of a NUL-terminated UTF-16 string; an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(const char16_t* text);

// UTF-16 of received bytes: valid UTF-8 is decoded, any other byte stands for
// the Latin-1 character of the same value.
std::u16string utf16FromBytes(std::string_view bytes);

}  // namespace verdane::http
