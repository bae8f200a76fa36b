#include "core/file/utf8_text.h"

#include "core/json/utf8_sequence.h"

#include <QStringDecoder>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verdane {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The system decoder's verdict, for what the one pass leaves to it.
bool systemDecodes(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when its result becomes a QString.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Steps over the ASCII run at `at`, sixteen bytes at a time where the machine
// can, up to its first byte of another kind (or less than sixteen from the end).
const unsigned char* skipAscii(const unsigned char* at, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (_mm_movemask_epi8(bytes) != 0) {
            return at;
        }
        at += 16;
    }
#else
    (void)end;
#endif
    return at;
}

// Whether the whole of [at, end) is well-formed UTF-8 as the system decoder
// has it (noncharacters included); anything this pass does not take is left
// to that decoder.
bool wellFormed(const QByteArray& bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = at + bytes.size();
    while (at != end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            at = skipAscii(at + 1, end);
        } else if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && commonThreeByteTail(at, end)) {
            at = skipCommonThreeByteForms(at + 3, end);
        } else {
            const std::size_t length = utf8SequenceLength(at, end);
            if (length == 0) {
                return systemDecodes(bytes);
            }
            at += length;
        }
    }
    return true;
}

}  // namespace

std::optional<QByteArray> checkedUtf8Text(QByteArray bytes) {
    if (!wellFormed(bytes)) {
        return std::nullopt;
    }
    // Only the first mark: a second one is text (U+FEFF) to the decoder.
    if (bytes.startsWith(kByteOrderMark)) {
        bytes.remove(0, 3);
    }
    return bytes;
}

}  // namespace verdane
