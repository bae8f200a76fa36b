#pragma once
// Well-formed UTF-8 as RFC 3629 has it, for the readers and writers that walk
// JSON text byte by byte.
#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether the two bytes after a common three-byte lead (E1–EC, EE, EF) at `at`
// are there and are continuation bytes: that sequence is then well-formed.
inline bool commonThreeByteTail(const unsigned char* at, const unsigned char* end) {
    return end - at >= 3 && ((unsigned(at[1]) | unsigned(at[2]) << 8) & 0xC0C0u) == 0x8080u;
}

// Steps over the common three-byte forms from `at`, five of them (fifteen
// bytes) at a time where the machine can, up to the first step that holds
// anything else (or less than sixteen bytes from the end). Each form is taken
// exactly as a byte-at-a-time walk takes it: a lead E1–EC, EE or EF and two
// continuation bytes.
inline const unsigned char* skipCommonThreeByteForms(const unsigned char* at, const unsigned char* end) {
#if defined(__SSE2__)
    // The leads at bytes 0, 3, 6, 9 and 12 of a step, the continuation bytes between them.
    constexpr int kLeads = 0x1249;
    constexpr int kContinuations = 0x6DB6;
    constexpr int kStep = 0x7FFF;
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i continuation =
            _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(char(0xC0))), _mm_set1_epi8(char(0x80)));
        const __m128i otherLead =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xE0))), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xED))));
        const __m128i threeByteLead =
            _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(char(0xF0))), _mm_set1_epi8(char(0xE0)));
        const __m128i commonLead = _mm_andnot_si128(otherLead, threeByteLead);
        if ((_mm_movemask_epi8(continuation) & kStep) != kContinuations ||
            (_mm_movemask_epi8(commonLead) & kStep) != kLeads) {
            return at;
        }
        at += 15;
    }
#else
    (void)end;
#endif
    return at;
}

// Steps over JSON string text of printable ASCII but the quote and the
// backslash from `at`, sixteen bytes at a time where the machine can, up to the
// first sixteen that hold anything else (or less than sixteen from the end).
inline const unsigned char* skipPlainJsonAscii(const unsigned char* at, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Compared as signed bytes, a control and every byte from 80 on are below the space.
        const __m128i other = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
        if (_mm_movemask_epi8(other) != 0) {
            return at;
        }
        at += 16;
    }
#else
    (void)end;
#endif
    return at;
}

namespace detail {

// What a byte of JSON string text asks of a reader: nothing (printable ASCII
// but the quote and the backslash), a look at the two bytes after it (the
// leads E1–EC, EE and EF, whose continuation bytes may be any of 80–BF), or a
// closer look (the quote, the backslash, a control, any other UTF-8 form).
enum class JsonTextByte : unsigned char { closer, plain, commonLead };

inline constexpr std::array<JsonTextByte, 256> jsonTextBytes = [] {
    std::array<JsonTextByte, 256> kinds{};
    for (int byte = 0x20; byte < 0x80; ++byte) {
        kinds[std::size_t(byte)] = byte == '"' || byte == '\\' ? JsonTextByte::closer : JsonTextByte::plain;
    }
    for (int byte = 0xE1; byte <= 0xEF; ++byte) {
        kinds[std::size_t(byte)] = byte == 0xED ? JsonTextByte::closer : JsonTextByte::commonLead;
    }
    return kinds;
}();

}  // namespace detail

// The end of the run from `at` of JSON string text that needs no escape and no
// closer check: printable ASCII but the quote and the backslash, and the common
// three-byte form (most of CJK and its punctuation). What stops it is a quote,
// a backslash, a control, another UTF-8 form or a broken one, or `end`.
inline const unsigned char* plainJsonTextEnd(const unsigned char* at, const unsigned char* end) {
    while (at != end) {
        const detail::JsonTextByte kind = detail::jsonTextBytes[*at];
        if (kind == detail::JsonTextByte::plain) {
            at = skipPlainJsonAscii(at + 1, end);
        } else if (kind == detail::JsonTextByte::commonLead && commonThreeByteTail(at, end)) {
            at = skipCommonThreeByteForms(at + 3, end);
        } else {
            break;
        }
    }
    return at;
}

}  // namespace verdane
