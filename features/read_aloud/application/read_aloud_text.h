#pragma once
// Text made ready for speaking: markdown (usually an AI answer) turned into
// plain text, and that text cut into pieces a voice reads one at a time.
#include <QString>

#include <optional>
#include <string>

namespace verdane {

// Plain speakable text: links read as their text, images as their alternative
// text, table rows as their cells; zero-width characters removed, blanks and
// blank lines squeezed, both ends trimmed.
QString readAloudPlainText(const QString& text);

// The chunks of a plain text, produced one at a time: at most 400 code points
// each, ending at a sentence end where one lies in the last 200 of them.
class ReadAloudChunks {
public:
    static constexpr qsizetype maximumLength = 400;
    static constexpr qsizetype searchFloor = 200;

    explicit ReadAloudChunks(const QString& text);
    // The next chunk, trimmed and never empty, or none at the end.
    std::optional<QString> next();

private:
    std::u32string codePoints_;
    qsizetype start_ = 0;
};

}  // namespace verdane
