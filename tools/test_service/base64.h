#pragma once
// Base64 for bodies carried inside JSON documents (log entries, scripts).
#include <optional>
#include <string>
#include <string_view>

namespace verdane::test_service {

std::string toBase64(std::string_view bytes);
// nullopt when the text is not valid base64.
std::optional<std::string> fromBase64(std::string_view text);

}  // namespace verdane::test_service
