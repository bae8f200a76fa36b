/*
 * Reworks markdown text before it is parsed and mends the resulting QTextDocument afterwards.
 * appMarkdownPrepare sorts the lines into code, which is copied as written, and other text, which
 * goes through InlinePass. That pass puts two marker characters around strong runs that hold CJK
 * characters, turns br tags into line separators and makes single newlines hard breaks.
 * appMarkdownFinish needs the same AppMarkdownPrepared once its text is in the document: it finds
 * the markers by the characters kept there, makes the text between them bold and then deletes
 * them.
 */
#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QStringList>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QTextDocument>

#include <algorithm>

namespace verdane {
namespace {

// Tests one UTF-16 unit, so characters stored as surrogate pairs do not count, while CJK
// punctuation such as U+3002 does.
bool isCjk(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

// Both tests are needed: Qt classes characters such as "+", "<", "|" and the backtick as symbols,
// not as punctuation, yet markdown lets a backslash escape them too.
bool isAsciiPunctuation(QChar c) { return c.unicode() < 128 && (c.isPunct() || c.isSymbol()); }

bool isBlank(QStringView line) { return line.trimmed().isEmpty(); }

// Leading white space in columns, tabs stopping at multiples of four.
int indentation(QStringView line) {
    int columns = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' ')) {
            ++columns;
        } else if (c == QLatin1Char('\t')) {
            // A tab at column 2 adds 2 and one at column 4 adds 4, so both end on a multiple of
            // four.
            columns += 4 - columns % 4;
        } else {
            break;
        }
    }
    return columns;
}

bool isListItem(const QString& line) {
    // The marker must be followed by white space or the end of the line: "- a" and a bare "1." are
    // items, "-a" and "1.5" are not.
    static const QRegularExpression item(QStringLiteral("^\\s*(?:[-+*]|\\d{1,9}[.)])(?:\\s|$)"));
    return item.match(line).hasMatch();
}

// The fence of a line that opens a fenced code block ("```", "~~~~"), or none.
QString openingFence(const QString& line) {
    // Takes any indentation, so a fence inside a list item is recognised as well.
    static const QRegularExpression fence(QStringLiteral("^\\s*(`{3,}|~{3,})(.*)\\z"));
    const auto match = fence.match(line);
    if (!match.hasMatch())
        return {};
    // The whole run is returned, not just three characters, because closesFence compares lengths
    // with it.
    const QString marker = match.captured(1);
    // A backtick fence's info text holds no backtick: "``` x ```" is inline code.
    if (marker.front() == QLatin1Char('`') && match.capturedView(2).contains(QLatin1Char('`')))
        return {};
    return marker;
}

// The closing run must be at least as long as the opening one and stand alone on its line: "```"
// is closed by "````" but not by "``` x". The fence must not be empty, as its first character is
// read.
bool closesFence(QStringView line, const QString& fence) {
    const QStringView trimmed = line.trimmed();
    qsizetype run = 0;
    while (run < trimmed.size() && trimmed[run] == fence.front())
        ++run;
    return run >= fence.size() && run == trimmed.size();
}

// Two characters the text does not hold, from a block of punctuation the
// app's texts do not use: the parser sees them as punctuation, so emphasis
// next to them behaves as at the edge of a text.
std::pair<QChar, QChar> unusedMarkers(const QString& text) {
    // The first free character becomes the opening marker and the second the closing one. A text
    // that holds neither U+2E00 nor U+2E01 gets just these two. They must differ, since
    // appMarkdownFinish searches for each on its own.
    std::vector<QChar> free;
    for (char16_t c = 0x2E00; c <= 0x2E4F && free.size() < 2; ++c) {
        if (QChar(c).isPunct() && !text.contains(QChar(c)))
            free.push_back(QChar(c));
    }
    for (char16_t c = 0x2053; free.size() < 2; ++c) {  // a text that holds the whole block
        if (!text.contains(QChar(c)))
            free.push_back(QChar(c));
    }
    return {free[0], free[1]};
}

// Applies the syntaxes at every position of inline text, skipping what the
// parser's own syntaxes take whole (escapes, code spans, autolinks).
class InlinePass {
public:
    InlinePass(QChar strongStart, QChar strongEnd)
        : syntaxes_(appMarkdownInlineSyntaxes()), strongStart_(strongStart), strongEnd_(strongEnd) {}

    // Each branch copies or rewrites one piece and moves past it, so the syntaxes are never tried
    // inside a piece taken whole. The recursive call from write passes false for `keepLineBreaks`,
    // so hard breaks are added by the outermost pass alone.
    QString run(const QString& text, bool keepLineBreaks) const {
        static const QRegularExpression autolink(QStringLiteral("<[A-Za-z][A-Za-z0-9+.-]{1,31}:[^<>\\s]*>"));
        QString out;
        qsizetype i = 0;
        while (i < text.size()) {
            const QChar c = text[i];
            // Copying the pair together keeps an escaped backtick from opening a code span and an
            // escaped "<" from starting a tag.
            if (c == QLatin1Char('\\') && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
                out += text.mid(i, 2);
                i += 2;
                continue;
            }
            if (const auto taken = tryAll(text, i)) {
                out += write(taken->element);
                i += taken->length;
                continue;
            }
            if (c == QLatin1Char('`')) {
                const qsizetype end = codeSpanEnd(text, i);
                out += text.mid(i, end - i);
                i = end;
                continue;
            }
            // The link's text before the "]" has already gone through the pass, so strong text
            // there is still marked; an address must not be, or the markers would end up in the
            // link.
            if (c == QLatin1Char(']') && i + 1 < text.size() && text[i + 1] == QLatin1Char('(')) {
                if (const qsizetype end = linkDestinationEnd(text, i + 2); end > 0) {
                    out += text.mid(i, end - i);  // the address and title stay as written
                    i = end;
                    continue;
                }
            }
            if (c == QLatin1Char('<')) {
                // Without the anchor option the match could be an autolink further on, and the
                // text up to it would be lost.
                const auto link = autolink.match(text, i, QRegularExpression::NormalMatch,
                                                 QRegularExpression::AnchorAtOffsetMatchOption);
                if (link.hasMatch()) {
                    out += link.captured();
                    i += link.capturedLength();
                    continue;
                }
            }
            // Two spaces before a newline are markdown's hard break; without them the parser would
            // join the two lines into one.
            if (c == QLatin1Char('\n') && keepLineBreaks && breaksHere(out, text, i)) {
                out += QStringLiteral("  ");
            }
            out += c;
            ++i;
        }
        return out;
    }

private:
    // The first syntax that accepts the position wins, in the order of appMarkdownInlineSyntaxes.
    std::optional<AppMarkdownInlineMatch> tryAll(const QString& text, qsizetype position) const {
        for (const auto& syntax : syntaxes_) {
            if (auto match = syntax->tryMatch(text, position))
                return match;
        }
        return std::nullopt;
    }

    // Any tag but "br" is written as strong. The children are passed again, so "**中<br>文**"
    // becomes the start marker, 中, a line separator, 文 and the end marker.
    QString write(const AppMarkdownInlineElement& element) const {
        if (element.tag == QStringLiteral("br"))
            return QString(QChar::LineSeparator);
        // Marked, and made bold after parsing: the parser's emphasis rules
        // would not close the run next to punctuation.
        return strongStart_ + run(element.children, false) + strongEnd_;
    }

    // Past the ")" that closes a link's address and title opened just before
    // `start`, or 0 when nothing closes it on its line.
    static qsizetype linkDestinationEnd(const QString& text, qsizetype start) {
        // Counts parentheses opened inside the address: in "a(b)c)" the first ")" brings the depth
        // back to 0 and the second ends the link.
        int depth = 0;
        QChar quote;
        bool angled = false;
        for (qsizetype i = start; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n'))
                return 0;
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (angled) {
                angled = c != QLatin1Char('>');
            } else if (c == QLatin1Char('<')) {
                angled = true;
            } else if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && text[i - 1].isSpace()) {
                // Only a quote after white space opens a title, so an apostrophe within an address
                // does not. Until the title closes, a ")" in it is not counted.
                quote = c;  // a title
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                if (depth == 0)
                    return i + 1;
                --depth;
            }
        }
        return 0;
    }

    // Past the code span that starts at `start`; past its backticks alone
    // when no run of the same length closes it.
    static qsizetype codeSpanEnd(const QString& text, qsizetype start) {
        // For "`` a ` b ``" the opening run is 2 long, the single backtick is passed over and the
        // next run of 2 closes the span.
        auto runEnd = [&text](qsizetype from) {
            while (from < text.size() && text[from] == QLatin1Char('`'))
                ++from;
            return from;
        };
        const qsizetype open = runEnd(start);
        const qsizetype length = open - start;
        for (qsizetype at = text.indexOf(QLatin1Char('`'), open); at >= 0; at = text.indexOf(QLatin1Char('`'), at)) {
            const qsizetype end = runEnd(at);
            if (end - at == length)
                return end;
            // Skips the whole run, so that the tail of a longer run is not taken for a closing run
            // of the right length.
            at = end;
        }
        // With no closing run only the backticks are copied, and the text after them is still
        // searched for syntaxes.
        return open;
    }

    // A line break between two lines of text that is not a hard break yet.
    static bool breaksHere(const QString& out, const QString& text, qsizetype newline) {
        // Reads the line from the output, because it may have been rewritten: a line of just
        // "<br>" is now a line separator, which counts as white space, so it gets no second break.
        // On the first line lastIndexOf gives -1 and the start is 0.
        const qsizetype lineStart = out.lastIndexOf(QLatin1Char('\n')) + 1;
        const QStringView line = QStringView(out).mid(lineStart);
        qsizetype nextEnd = text.indexOf(QLatin1Char('\n'), newline + 1);
        if (nextEnd < 0)
            nextEnd = text.size();
        // A blank line on either side already separates the paragraphs. A newline at the very end
        // of the text is followed by an empty line and gets no break either.
        if (isBlank(line) || isBlank(QStringView(text).mid(newline + 1, nextEnd - newline - 1)))
            return false;
        // An odd number of trailing backslashes leaves the last one unescaped, which is a hard
        // break already; with two, the line ends in a literal backslash and still needs the
        // spaces.
        qsizetype backslashes = 0;
        while (backslashes < line.size() && line[line.size() - 1 - backslashes] == QLatin1Char('\\'))
            ++backslashes;
        return !line.endsWith(QStringLiteral("  ")) && backslashes % 2 == 0;
    }

    std::vector<std::unique_ptr<AppMarkdownInlineSyntax>> syntaxes_;
    QChar strongStart_, strongEnd_;
};

}  // namespace

// A start character, when given, must begin every possible match of the pattern, because tryMatch
// turns down other positions without running it.
AppMarkdownInlineSyntax::AppMarkdownInlineSyntax(QRegularExpression pattern, std::optional<QChar> startCharacter)
    : pattern_(std::move(pattern)), startCharacter_(startCharacter) {}

std::optional<AppMarkdownInlineMatch> AppMarkdownInlineSyntax::tryMatch(const QString& text, qsizetype position) const {
    if (position < 0 || position >= text.size())
        return std::nullopt;
    if (startCharacter_ && text[position] != *startCharacter_)
        return std::nullopt;
    const auto match =
        pattern_.match(text, position, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch())
        return std::nullopt;
    auto element = onMatch(match);
    if (!element)
        return std::nullopt;
    // The length covers the whole match, delimiters included, while the element holds just the
    // inner text: "**中**" gives length 5 and the child "中".
    return AppMarkdownInlineMatch{match.capturedLength(), std::move(*element)};
}

namespace markdown_internal {

// The inner text excludes asterisks, backticks, backslashes and newlines, so strong text with
// nested emphasis, code or escapes is left to the parser.
CjkStrongSyntax::CjkStrongSyntax()
    : AppMarkdownInlineSyntax(QRegularExpression(QStringLiteral("\\*\\*(?!\\*)([^*\\n`\\\\]+?)\\*\\*(?!\\*)"),
                                                 QRegularExpression::MultilineOption),
                              QLatin1Char('*')) {}

// In "***中** x*" the pattern fails at the first asterisk but would match from the second,
// splitting the run of three; looking at the character before prevents that.
std::optional<AppMarkdownInlineMatch> CjkStrongSyntax::tryMatch(const QString& text, qsizetype position) const {
    // Inside a run of asterisks the standard rules decide.
    if (position > 0 && position < text.size() && text[position - 1] == QLatin1Char('*'))
        return std::nullopt;
    return AppMarkdownInlineSyntax::tryMatch(text, position);
}

// Strong text without a CJK character is declined and keeps its asterisks for the parser. Trimming
// lets "** 中文 **" become bold too, without its inner spaces.
std::optional<AppMarkdownInlineElement> CjkStrongSyntax::onMatch(const QRegularExpressionMatch& match) const {
    const QString inside = match.captured(1);
    if (std::none_of(inside.begin(), inside.end(), isCjk))
        return std::nullopt;
    return AppMarkdownInlineElement{QStringLiteral("strong"), inside.trimmed()};
}

DocumentLineBreakSyntax::DocumentLineBreakSyntax()
    : AppMarkdownInlineSyntax(
          QRegularExpression(QStringLiteral("<br\\s*/?>"),
                             QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)) {}

std::optional<AppMarkdownInlineElement> DocumentLineBreakSyntax::onMatch(const QRegularExpressionMatch&) const {
    return AppMarkdownInlineElement{QStringLiteral("br"), {}};
}

}  // namespace markdown_internal

// The order would matter if two syntaxes could match at one position; these two begin with "*" and
// "<" and never compete.
std::vector<std::unique_ptr<AppMarkdownInlineSyntax>> appMarkdownInlineSyntaxes() {
    std::vector<std::unique_ptr<AppMarkdownInlineSyntax>> syntaxes;
    syntaxes.push_back(std::make_unique<markdown_internal::CjkStrongSyntax>());
    syntaxes.push_back(std::make_unique<markdown_internal::DocumentLineBreakSyntax>());
    return syntaxes;
}

AppMarkdownPrepared appMarkdownPrepare(const QString& markdown) {
    const auto [strongStart, strongEnd] = unusedMarkers(markdown);
    const InlinePass pass(strongStart, strongEnd);
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QStringList out;
    QStringList text;  // lines of inline text not yet passed
    // Joins the gathered lines so that a code span across lines is seen whole. It must run before
    // a code line is written, or the text would land after the code. Without the check for empty,
    // an extra blank line would be added.
    auto flush = [&] {
        if (text.isEmpty())
            return;
        out << pass.run(text.join(QLatin1Char('\n')), true);
        text.clear();
    };
    QString fence;
    bool indentedCode = false;
    // Within a list, deep indentation means nested content and not code, so it goes through the
    // inline pass.
    bool inList = false;
    // Starts as true so that the very first line can open an indented code block, which otherwise
    // needs a blank line before it.
    bool previousBlank = true;
    for (const QString& line : lines) {
        const bool blank = isBlank(line);
        if (!fence.isEmpty()) {
            // The closing line is copied like the code itself. A fence that is never closed keeps
            // all the remaining lines as written.
            if (closesFence(line, fence))
                fence.clear();
            out << line;
        } else if (const QString opening = openingFence(line); !opening.isEmpty()) {
            flush();
            fence = opening;
            indentedCode = false;
            out << line;
        } else if ((indentedCode && (blank || indentation(line) >= 4)) ||
                   (previousBlank && !inList && !blank && indentation(line) >= 4)) {
            flush();
            // Blank lines stay in the block; the first non-blank line indented by less than four
            // columns ends it.
            indentedCode = true;
            out << line;
        } else {
            indentedCode = false;
            text << line;
        }
        if (!blank && isListItem(line)) {
            inList = true;
        } else if (!blank && indentation(line) == 0) {
            // Blank and indented lines leave the list open; an unindented line that is no item
            // ends it.
            inList = false;
        }
        previousBlank = blank;
    }
    flush();
    return {out.join(QLatin1Char('\n')), strongStart, strongEnd};
}

void appMarkdownFinish(QTextDocument& document, const AppMarkdownPrepared& prepared) {
    const QString start(prepared.strongStart);
    const QString end(prepared.strongEnd);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Each search goes on behind the previous opening marker. When no closing marker follows, none
    // can follow a later opening one, so the loop ends.
    for (QTextCursor open = document.find(start); !open.isNull(); open = document.find(start, open)) {
        const QTextCursor close = document.find(end, open);
        if (close.isNull())
            break;
        QTextCursor run(&document);
        run.setPosition(open.selectionEnd());
        run.setPosition(close.selectionStart(), QTextCursor::KeepAnchor);
        // Merging sets only the weight, so links, italics and colours within the run stay.
        run.mergeCharFormat(bold);
    }
    // Deleting has to wait until all runs are bold, since the markers are what delimits them.
    for (const QString& marker : {start, end}) {
        for (QTextCursor found = document.find(marker); !found.isNull(); found = document.find(marker, found)) {
            found.removeSelectedText();
        }
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        // Every table's first row is its head, though the importer forgets
        // that for a table after a code block or quote.
        QTextTableFormat format = table->format();
        format.setHeaderRowCount(1);
        // The format is a copy, so the head row takes effect only when it is set back.
        table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                QTextCursor first = cell.firstCursorPosition();
                // A block of length 1 holds nothing but its separator. If a cell starts at 10 with
                // an empty line and then "ab", its last position is 13; 11 is less than 13, so the
                // separator goes. In an empty cell the last position is the first, and nothing is
                // deleted.
                while (first.block().length() == 1 && first.block().position() + 1 < cell.lastPosition()) {
                    first.deleteChar();  // joins the next line of the cell
                }
            }
        }
    }
}

}  // namespace verdane
