/*
 * Both conversions work one code point at a time: each loop decodes a code point from its input
 * and passes it to the append helper of the other encoding. Nothing is kept between calls.
 * Malformed input never stops a conversion, because the loop substitutes a character and moves on.
 */
#include "text.h"

namespace verdane::http {

namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600 here, which gives the pair D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Length of the valid UTF-8 sequence at the start of `bytes` and its code point; 0 when invalid.
size_t decodeUtf8(std::string_view bytes, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    size_t length = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong ASCII, and 80 to BF are continuation bytes, so none of
    // them may lead.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // The lead byte cannot rule out everything: E0 80 80 is overlong, ED A0 80 is a surrogate and
    // F4 90 80 80 lies above U+10FFFF.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string utf8FromUtf16(const char16_t* text) {
    std::string out;
    for (const char16_t* p = text; *p != 0; ++p) {
        char32_t c = *p;
        // Reading p[1] stays in bounds: after the last unit it is the terminator, which fails the
        // range test.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16FromBytes(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        char32_t c = b0;
        size_t length = b0 < 0x80 ? 1 : decodeUtf8(bytes, c);
        // A failed decode may have changed c, so it is reset. Only one byte is consumed: E9 41
        // becomes U+00E9 and then "A".
        if (length == 0) {
            c = b0;
            length = 1;
        }
        appendUtf16(out, c);
        bytes.remove_prefix(length);
    }
    return out;
}

}  // namespace verdane::http
