/*
 * Walks the code points once from the front, choosing a cut for each piece: the first piece looks
 * forward for the earliest break, later ones look backward for the last.
 */
#include "features/read_aloud/domain/downloaded_speech_chunks.h"

#include <algorithm>

namespace verdane {
namespace {

bool isSpeechBreak(char32_t point) {
    switch (point) {
        case U'\n':
        case U'!':
        case U',':
        case U'.':
        case U';':
        case U'?':
        case U'\u3002':
        case U'\uFF0C':
        case U'\uFF01':
        case U'\uFF1F':
        case U'\uFF1B':
            return true;
        default:
            return false;
    }
}

bool isCjk(char32_t point) { return point >= 0x3400 && point <= 0x9FFF; }

}  // namespace

QStringList downloadedSpeechChunks(const QString& text, bool cantonese) {
    const QList<uint> points = text.toUcs4();
    const qsizetype n = points.size();
    QStringList pieces;
    qsizetype start = 0;
    while (start < n) {
        const bool cjk = isCjk(points[start]);
        // Only the first code point of the text decides between 16 and 48; the Cantonese limits
        // apply whatever the script.
        const qsizetype limit = start == 0 ? (cantonese ? 12 : cjk ? 16 : 48) : (cantonese ? 40 : 80);
        qsizetype end = std::min(start + limit, n);
        if (start == 0) {
            // Breaks in the first few positions are passed over, so the piece is not just a
            // syllable. "Hello, world" has its comma at index 5, which gives "Hello," and then
            // "world".
            for (qsizetype i = cjk ? 3 : 5; i <= end - 1; ++i) {
                if (isSpeechBreak(points[i])) {
                    end = i + 1;
                    break;
                }
            }
        } else if (end < n) {
            // The floor keeps a later piece at 22 code points or more when it is cut at a break or
            // space.
            for (qsizetype i = end - 1; i >= start + 21; --i) {
                if (isSpeechBreak(points[i]) || points[i] == U' ') {
                    end = i + 1;
                    break;
                }
            }
        }
        // Applies only when the cut has ASCII on both sides and no break before it. A cut just
        // after a space finds that space at once and stays; with no space far enough back the word
        // is split.
        if (end < n && points[end] < 128 && points[end - 1] < 128 && !isSpeechBreak(points[end - 1])) {
            // Keeps an English word whole.
            for (qsizetype i = end - 1; i >= start + 6; --i) {
                if (points[i] == U' ') {
                    end = i + 1;
                    break;
                }
            }
        }
        const QString piece =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + start), end - start).trimmed();
        if (!piece.isEmpty()) {
            pieces << piece;
        }
        start = end;
    }
    return pieces;
}

}  // namespace verdane
