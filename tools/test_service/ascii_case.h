#pragma once
// ASCII lower-casing for header names and platform names.
#include <algorithm>
#include <cctype>
#include <string>

namespace verdane::test_service {

inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace verdane::test_service
