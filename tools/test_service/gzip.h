#pragma once
#include <string>
#include <string_view>

namespace verdane::test_service {

// The bytes as one gzip member (RFC 1952).
std::string gzipCompress(std::string_view bytes);

}  // namespace verdane::test_service
