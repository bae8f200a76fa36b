#pragma once
// Well-formed UTF-8 as RFC 3629 has it, for the readers and writers that walk
// JSON text byte by byte.
#include <cstddef>

namespace verdane {

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`
// (no overlong form, no surrogate, nothing past U+10FFFF), or 0.
inline std::size_t utf8SequenceLength(const unsigned char* at, const unsigned char* end) {
    const auto continuation = [at, end](std::size_t offset, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return std::size_t(end - at) > offset && at[offset] >= low && at[offset] <= high;
    };
    const unsigned char lead = *at;
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead == 0xE0) {
        return continuation(1, 0xA0) && continuation(2) ? 3 : 0;
    }
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        return continuation(1) && continuation(2) ? 3 : 0;
    }
    if (lead == 0xED) {
        return continuation(1, 0x80, 0x9F) && continuation(2) ? 3 : 0;
    }
    if (lead == 0xF0) {
        return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    }
    if (lead == 0xF4) {
        return continuation(1, 0x80, 0x8F) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace verdane
