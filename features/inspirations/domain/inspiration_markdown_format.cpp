/*
 * Puts a marker around a selection or in front of its lines, and returns the new text with the
 * selection to set; a line prefix leaves a bare cursor after the changed part.
 */
#include "features/inspirations/domain/inspiration_markdown_format.h"

#include <QStringList>

namespace verdane {

InspirationFormatted inspirationFormatMarkdown(const QString& text, int selectionStart, int selectionEnd,
                                               const QString& marker, InspirationFormatKind kind) {
    int start = selectionStart;
    int end = selectionEnd;
    if (start < 0 || end < 0 || start > end || end > text.size()) {
        start = end = int(text.size());
    }
    if (kind == InspirationFormatKind::wrap) {
        const QString segment = marker + text.mid(start, end - start) + marker;
        return {text.left(start) + segment + text.mid(end), start + int(marker.size()), end + int(marker.size())};
    }
    // Zero is handled apart because lastIndexOf reads -1 as the last character. With no earlier
    // break, -1 + 1 gives 0.
    const int lineStart = start == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), start - 1)) + 1;
    QString segment = text.mid(lineStart, end - lineStart);
    // A selection ending just after a break does not touch the next line: "a\nb" with 0 to 2
    // selected and "- " becomes "- a\nb", cursor at 4.
    const bool endsWithBreak = segment.endsWith(QLatin1Char('\n'));
    if (endsWithBreak) {
        segment.chop(1);
    }
    QStringList lines = segment.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line.prepend(marker);
    }
    const QString formatted = lines.join(QLatin1Char('\n')) + (endsWithBreak ? QStringLiteral("\n") : QString());
    const int cursor = lineStart + int(formatted.size());
    return {text.left(lineStart) + formatted + text.mid(end), cursor, cursor};
}

}  // namespace verdane
