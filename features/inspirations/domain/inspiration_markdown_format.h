#pragma once
// The editor's formatting buttons on a markdown text and its selection: a
// line prefix ("## ", "- ") goes before every line the selection touches, a
// wrap ("**", "*") goes around the selected text, which stays selected.
#include <QString>

namespace verdane {

struct InspirationFormatted {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
};

enum class InspirationFormatKind { linePrefix, wrap };

// `selectionStart`/`selectionEnd` out of the text (or reversed) count as the
// cursor at the end of the text.
InspirationFormatted inspirationFormatMarkdown(const QString& text, int selectionStart, int selectionEnd,
                                               const QString& marker, InspirationFormatKind kind);

}  // namespace verdane
