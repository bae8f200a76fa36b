#include "core/file/utf8_text.h"

#include "core/json/utf8_sequence.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verdane {
namespace {

// The system decoder's verdict, for what the one pass leaves to it.
std::optional<QString> systemDecoded(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

char16_t threeByteUnit(const unsigned char* at) {
    return char16_t((at[0] & 0x0F) << 12 | (at[1] & 0x3F) << 6 | (at[2] & 0x3F));
}

// Widens the ASCII run at `at`, sixteen bytes at a time where the machine can,
// up to its first byte of another kind (or less than sixteen from the end).
void copyAscii(const unsigned char*& at, const unsigned char* end, char16_t*& out) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (_mm_movemask_epi8(bytes) != 0) {
            return;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
        at += 16;
        out += 16;
    }
#else
    (void)at;
    (void)end;
    (void)out;
#endif
}

}  // namespace

std::optional<QString> decodeUtf8Text(const QByteArray& bytes) {
    // A byte-order mark at the start and anything not well formed are the system decoder's to judge.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return systemDecoded(bytes);
    }
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = at + bytes.size();
    // Never more UTF-16 units than UTF-8 bytes.
    QString text(bytes.size(), Qt::Uninitialized);
    auto* const first = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = first;
    while (at != end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            *out++ = lead;
            ++at;
            copyAscii(at, end, out);
        } else if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - at >= 3 &&
                   ((unsigned(at[1]) | unsigned(at[2]) << 8) & 0xC0C0u) == 0x8080u) {
            *out++ = threeByteUnit(at);
            at += 3;
        } else {
            const std::size_t length = utf8SequenceLength(at, end);
            if (length == 2) {
                *out++ = char16_t((lead & 0x1F) << 6 | (at[1] & 0x3F));
            } else if (length == 3) {
                *out++ = threeByteUnit(at);
            } else if (length == 4) {
                const char32_t beyond = (char32_t(lead & 0x07) << 18 | char32_t(at[1] & 0x3F) << 12 |
                                         char32_t(at[2] & 0x3F) << 6 | char32_t(at[3] & 0x3F)) -
                                        0x10000;
                *out++ = char16_t(0xD800 + (beyond >> 10));
                *out++ = char16_t(0xDC00 + (beyond & 0x3FF));
            } else {
                return systemDecoded(bytes);
            }
            at += length;
        }
    }
    text.resize(out - first);
    return text;
}

}  // namespace verdane
