/*
 * Turns markdown into a short list of styled text runs and turns those runs into plain text or
 * HTML. The source is cut to its first clusters before anything is parsed, then prepared, parsed
 * into a tree and walked depth first. The walk passes styles down by value and writes all text
 * through one function, which joins neighbours of equal style. Bold arrives two ways: from the
 * tree, and from a pair of mark characters the preparing pass puts in the text, so one renderer
 * must see all the blocks in order.
 */
#include "features/inspirations/domain/inspiration_markdown_excerpt.h"

#include "core/utils/markdown_tree.h"
#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace verdane {
namespace {

// The few common entities read as their characters; the others stay as written.
QString excerptEntity(const QString& entity) {
    // Matched exactly, with the ampersand and the semicolon: "&lt;" becomes "<", while "&#39;" or
    // "&LT;" is shown as written.
    static const QHash<QString, QString> named{{QStringLiteral("&amp;"), QStringLiteral("&")},
                                               {QStringLiteral("&lt;"), QStringLiteral("<")},
                                               {QStringLiteral("&gt;"), QStringLiteral(">")},
                                               {QStringLiteral("&quot;"), QStringLiteral("\"")},
                                               {QStringLiteral("&nbsp;"), QStringLiteral("\u00A0")}};
    return named.value(entity, entity);
}

// Flattens the tree into runs, carrying the styles of the enclosing elements.
class ExcerptRenderer {
public:
    // The two marks must come from the same prepared text that is rendered; emitText recognises
    // them by comparing characters and drops them from the output.
    ExcerptRenderer(QChar strongStart, QChar strongEnd) : strongStart_(strongStart), strongEnd_(strongEnd) {}

    // No run is empty and two neighbours differ in style, because emitText skips empty pieces and
    // merges equal ones.
    std::vector<InspirationExcerptRun> runs;

    // The style is a copy, so what this node adds reaches its descendants but not its siblings.
    // Leaf kinds write their text and return; the other kinds go on to the shared loop over the
    // children.
    void render(const MarkdownNode& node, InspirationExcerptRun style) {
        switch (node.kind) {
            case MarkdownNodeKind::LineBreak:
            case MarkdownNodeKind::SoftBreak:
                emitText(QStringLiteral("\n"), style);
                return;
            case MarkdownNodeKind::NullChar:
                emitText(QString(QChar(0xFFFD)), style);
                return;
            case MarkdownNodeKind::Entity:
                emitText(excerptEntity(node.text), style);
                return;
            case MarkdownNodeKind::Text:
            case MarkdownNodeKind::CodeText:
            case MarkdownNodeKind::HtmlText:
                // The app's line-break tags come out of the preparing pass as line separators.
                emitText(QString(node.text).replace(QChar(0x2028), QLatin1Char('\n')), style);
                return;
            case MarkdownNodeKind::Rule:
                emitText(QStringLiteral("―"), style);
                return;
            case MarkdownNodeKind::Image:
                for (const MarkdownNode& child : node.children) {
                    render(child, style);  // the alternative text
                }
                return;
            default:
                break;
        }
        // Done before anything is written for the node, so the quote bar, list markers and
        // separators below carry the node's own style too.
        applyStyle(node.kind, style);
        // Goes between children, never before the first or after the last: a table row with the
        // cells a and b reads "a  ·  b". Inline containers get an empty string, which emitText
        // ignores.
        const QString between = markdownChildrenOnOwnLines(node.kind)         ? QStringLiteral("\n")
                                : node.kind == MarkdownNodeKind::TableRow ? QStringLiteral("  ·  ")
                                                                          : QString();
        // Written once for the whole quote, so its second and later lines have no bar and are told
        // apart by the quote style alone.
        if (node.kind == MarkdownNodeKind::Quote) {
            emitText(QStringLiteral("│ "), style);
        }
        // Counts up from the list's own start: a list starting at 3 gives "3. ", "4. ".
        int number = node.start;
        bool first = true;
        for (const MarkdownNode& child : node.children) {
            if (!first) {
                emitText(between, style);
            }
            first = false;
            if (node.kind == MarkdownNodeKind::BulletList) {
                emitText(QStringLiteral("• "), style);
            } else if (node.kind == MarkdownNodeKind::OrderedList) {
                emitText(QStringLiteral("%1. ").arg(number++), style);
            }
            // Comes after the list marker, so a finished task in a bullet list reads "• ☑ " and
            // then its text.
            if (child.kind == MarkdownNodeKind::ListItem && child.task) {
                emitText(child.checked ? QStringLiteral("☑ ") : QStringLiteral("☐ "), style);
            }
            render(child, style);
        }
    }

    // Separates top-level blocks. It has no style of its own, but an open bold mark still makes it
    // bold.
    void lineBreak() { emitText(QStringLiteral("\n"), {}); }

private:
    // Flags are only switched on, so nested styles add up: emphasis inside a heading ends up both
    // bold and italic.
    static void applyStyle(MarkdownNodeKind kind, InspirationExcerptRun& style) {
        switch (kind) {
            case MarkdownNodeKind::Strong:
            case MarkdownNodeKind::HeaderCell:
            case MarkdownNodeKind::Heading:
                style.bold = true;
                break;
            case MarkdownNodeKind::Emphasis:
                style.italic = true;
                break;
            case MarkdownNodeKind::Strikethrough:
                style.struckThrough = true;
                break;
            case MarkdownNodeKind::Code:
            case MarkdownNodeKind::CodeBlock:
                style.code = true;
                break;
            case MarkdownNodeKind::Link:
                style.link = true;
                break;
            case MarkdownNodeKind::Quote:
                style.quote = true;
                break;
            default:
                break;
        }
    }

    // Splits at the marks of the app's bold runs, which switch bold on and off.
    void emitText(const QString& text, const InspirationExcerptRun& style) {
        QString piece;
        // Closes the piece collected so far as a run. It must happen before markedBold_ changes,
        // or the text ahead of a mark would take the weight that follows it.
        auto flush = [&] {
            if (piece.isEmpty()) {
                return;
            }
            InspirationExcerptRun run = style;
            run.bold = run.bold || markedBold_;
            run.text = piece;
            if (!runs.empty()) {
                InspirationExcerptRun& last = runs.back();
                // Run equality includes the text, so a copy of the last run is given the new text
                // first; what is left to differ is the style.
                InspirationExcerptRun probe = last;
                probe.text = run.text;
                if (probe == run) {
                    last.text += run.text;
                    piece.clear();
                    return;
                }
            }
            runs.push_back(std::move(run));
            piece.clear();
        };
        for (const QChar c : text) {
            if (c == strongStart_ || c == strongEnd_) {
                flush();
                markedBold_ = c == strongStart_;
            } else {
                piece += c;
            }
        }
        flush();
    }

    QChar strongStart_, strongEnd_;
    // Outlives a single emitText call, since the start and end marks may lie in different nodes
    // with other styles between them.
    bool markedBold_ = false;
};

// Cuts only at grapheme boundaries, so a base letter keeps its combining accents. With count 2,
// "abc" gives "ab"; a text with fewer clusters comes back whole, because the finder returns -1
// once it is past the end.
QString firstClusters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (clusters < count) {
        if (finder.toNextBoundary() < 0) {
            return text;
        }
        ++clusters;
    }
    return text.left(finder.position());
}

}  // namespace

QString InspirationExcerpt::plainText() const {
    QString text;
    for (const InspirationExcerptRun& run : runs) {
        text += run.text;
    }
    return text;
}

QString InspirationExcerpt::html(const InspirationExcerptColors& colors) const {
    QString out;
    for (const InspirationExcerptRun& run : runs) {
        QStringList css;
        if (run.bold) {
            css << QStringLiteral("font-weight:700");
        }
        if (run.italic) {
            css << QStringLiteral("font-style:italic");
        }
        // Collected into a single declaration, "line-through underline" for a struck link, because
        // a second text-decoration would replace the first.
        QStringList decorations;
        if (run.struckThrough) {
            decorations << QStringLiteral("line-through");
        }
        // A link inside a quote takes the link colour; the quote colour is for the rest of the
        // quote.
        if (run.link) {
            decorations << QStringLiteral("underline");
            css << QStringLiteral("color:%1").arg(colors.link.name());
        } else if (run.quote) {
            css << QStringLiteral("color:%1").arg(colors.quote.name());
        }
        if (!decorations.isEmpty()) {
            css << QStringLiteral("text-decoration:%1").arg(decorations.join(QLatin1Char(' ')));
        }
        if (run.code) {
            css << QStringLiteral("font-family:monospace")
                << QStringLiteral("background-color:%1").arg(colors.codeBackground.name());
        }
        // Escaping has to come before the line breaks are put in, or the "<br>" tags would be
        // escaped as well. The two-argument arg below fills both places in one pass, so a "%1" in
        // the user's text stays as it is.
        QString escaped = run.text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        out += css.isEmpty() ? escaped
                             : QStringLiteral("<span style=\"%1\">%2</span>").arg(css.join(QLatin1Char(';')), escaped);
    }
    return out;
}

InspirationExcerpt inspirationMarkdownExcerpt(const QString& markdown) {
    InspirationExcerpt excerpt;
    if (markdown.isEmpty()) {
        return excerpt;
    }
    // The limit counts source characters, markup included, so the visible text is usually shorter
    // than 320 clusters.
    const QString piece = firstClusters(markdown, inspirationExcerptClusters);
    const AppMarkdownPrepared prepared = appMarkdownPrepare(piece);
    ExcerptRenderer renderer(prepared.strongStart, prepared.strongEnd);
    bool first = true;
    for (const MarkdownNode& block : markdownTree(prepared.markdown).children) {
        if (!first) {
            renderer.lineBreak();
        }
        first = false;
        renderer.render(block, {});
    }
    excerpt.runs = std::move(renderer.runs);
    // Compares the source with its cut, not with the rendered text, so dropped markup alone does
    // not bring an ellipsis.
    if (piece.size() < markdown.size()) {
        // The last run is compared with an unstyled run of the same text. Only a plain run takes
        // the ellipsis directly; after a link or code it gets a run of its own, so it is not
        // underlined or shaded.
        if (!excerpt.runs.empty() && excerpt.runs.back() == InspirationExcerptRun{excerpt.runs.back().text}) {
            excerpt.runs.back().text += QStringLiteral("…");
        } else {
            excerpt.runs.push_back({QStringLiteral("…")});
        }
    }
    return excerpt;
}

}  // namespace verdane
