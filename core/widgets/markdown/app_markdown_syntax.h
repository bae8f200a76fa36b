#pragma once
// The app's extra inline markdown syntaxes (bold runs holding CJK text, HTML
// line-break tags) and the pass that feeds them to the GitHub dialect parser.
// Other views use the syntaxes directly for excerpts and read-aloud text.
#include <QChar>
#include <QRegularExpression>
#include <QString>

class QTextDocument;

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

// What a syntax adds to the parser's output: an element and the inline
// markdown that is parsed again to give its children (empty for "br").
struct AppMarkdownInlineElement {
    QString tag;
    QString children;

    bool operator==(const AppMarkdownInlineElement&) const = default;
};

struct AppMarkdownInlineMatch {
    qsizetype length = 0;  // characters consumed from the position
    AppMarkdownInlineElement element;

    bool operator==(const AppMarkdownInlineMatch&) const = default;
};

class AppMarkdownInlineSyntax {
public:
    explicit AppMarkdownInlineSyntax(QRegularExpression pattern, std::optional<QChar> startCharacter = {});
    virtual ~AppMarkdownInlineSyntax() = default;

    const QRegularExpression& pattern() const { return pattern_; }
    std::optional<QChar> startCharacter() const { return startCharacter_; }

    // The element the syntax takes from `text` at `position`: the pattern must
    // match starting exactly there.
    virtual std::optional<AppMarkdownInlineMatch> tryMatch(const QString& text, qsizetype position) const;

protected:
    // The element of a match, or nothing when the match is not taken.
    virtual std::optional<AppMarkdownInlineElement> onMatch(const QRegularExpressionMatch& match) const = 0;

private:
    QRegularExpression pattern_;
    std::optional<QChar> startCharacter_;
};

namespace markdown_internal {

// `**text**` whose text holds a CJK character, bold even where punctuation
// keeps the standard emphasis rules from closing it.
class CjkStrongSyntax : public AppMarkdownInlineSyntax {
public:
    CjkStrongSyntax();
    std::optional<AppMarkdownInlineMatch> tryMatch(const QString& text, qsizetype position) const override;

protected:
    std::optional<AppMarkdownInlineElement> onMatch(const QRegularExpressionMatch& match) const override;
};

// `<br>`, `<BR/>`, `<br />`: a line break.
class DocumentLineBreakSyntax : public AppMarkdownInlineSyntax {
public:
    DocumentLineBreakSyntax();

protected:
    std::optional<AppMarkdownInlineElement> onMatch(const QRegularExpressionMatch& match) const override;
};

}  // namespace markdown_internal

// A new list of the two syntaxes: the CJK bold run, then the line break.
std::vector<std::unique_ptr<AppMarkdownInlineSyntax>> appMarkdownInlineSyntaxes();

// Markdown for the GitHub dialect parser with the app's syntaxes applied
// outside code, and single line breaks inside paragraphs kept as breaks.
struct AppMarkdownPrepared {
    QString markdown;
    // Characters absent from the input that mark where each bold run of the
    // app's syntax starts and ends.
    QChar strongStart, strongEnd;
};

AppMarkdownPrepared appMarkdownPrepare(const QString& markdown);

// Makes the marked runs of the parsed document bold and removes the marks. Of
// a table after a code block or quote the importer forgets the head row and
// opens the first cell with an empty line: both are mended.
void appMarkdownFinish(QTextDocument& document, const AppMarkdownPrepared& prepared);

}  // namespace verdane
