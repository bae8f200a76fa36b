#include "features/inspirations/domain/inspiration_markdown_excerpt.h"

#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QTextBoundaryFinder>

#include <md4c.h>

#include <memory>

namespace verdane {
namespace {

// One node of the parsed piece: an element with children, or a text (empty tag).
struct ExcerptNode {
    QString tag;
    QString text;
    int start = 1;         // "ol": the number of its first item
    bool task = false;     // "li": a task-list item
    bool checked = false;  // "li": its box is ticked
    std::vector<std::unique_ptr<ExcerptNode>> children;
    ExcerptNode* parent = nullptr;
};

class ExcerptTreeBuilder {
public:
    ExcerptTreeBuilder() : current_(&root_) {}
    ExcerptNode& root() { return root_; }
    ExcerptNode& open(const QString& tag) {
        auto node = std::make_unique<ExcerptNode>();
        node->tag = tag;
        node->parent = current_;
        ExcerptNode* raw = node.get();
        current_->children.push_back(std::move(node));
        current_ = raw;
        return *raw;
    }
    void close() {
        if (current_->parent) {
            current_ = current_->parent;
        }
    }
    void text(const QString& text) {
        if (!current_->children.empty() && current_->children.back()->tag.isEmpty()) {
            current_->children.back()->text += text;  // one text node for adjacent pieces
            return;
        }
        auto node = std::make_unique<ExcerptNode>();
        node->text = text;
        node->parent = current_;
        current_->children.push_back(std::move(node));
    }
    void element(const QString& tag) {
        open(tag);
        close();
    }

private:
    ExcerptNode root_;
    ExcerptNode* current_;
};

QString excerptBlockTag(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
        case MD_BLOCK_QUOTE:
            return QStringLiteral("blockquote");
        case MD_BLOCK_UL:
            return QStringLiteral("ul");
        case MD_BLOCK_OL:
            return QStringLiteral("ol");
        case MD_BLOCK_LI:
            return QStringLiteral("li");
        case MD_BLOCK_HR:
            return QStringLiteral("hr");
        case MD_BLOCK_H:
            return QStringLiteral("h%1").arg(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
        case MD_BLOCK_CODE:
            return QStringLiteral("pre");
        case MD_BLOCK_HTML:
            return QStringLiteral("html");
        case MD_BLOCK_TABLE:
            return QStringLiteral("table");
        case MD_BLOCK_THEAD:
            return QStringLiteral("thead");
        case MD_BLOCK_TBODY:
            return QStringLiteral("tbody");
        case MD_BLOCK_TR:
            return QStringLiteral("tr");
        case MD_BLOCK_TH:
            return QStringLiteral("th");
        case MD_BLOCK_TD:
            return QStringLiteral("td");
        default:
            return QStringLiteral("p");
    }
}

QString excerptSpanTag(MD_SPANTYPE type) {
    switch (type) {
        case MD_SPAN_EM:
            return QStringLiteral("em");
        case MD_SPAN_STRONG:
            return QStringLiteral("strong");
        case MD_SPAN_A:
            return QStringLiteral("a");
        case MD_SPAN_IMG:
            return QStringLiteral("img");
        case MD_SPAN_CODE:
            return QStringLiteral("code");
        case MD_SPAN_DEL:
            return QStringLiteral("del");
        default:
            return QStringLiteral("span");
    }
}

int excerptOpenBlock(MD_BLOCKTYPE type, void* detail, void* data) {
    auto* tree = static_cast<ExcerptTreeBuilder*>(data);
    if (type == MD_BLOCK_DOC) {
        return 0;
    }
    ExcerptNode& node = tree->open(excerptBlockTag(type, detail));
    if (type == MD_BLOCK_OL) {
        node.start = int(static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start);
    } else if (type == MD_BLOCK_LI) {
        const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
        node.task = item->is_task != 0;
        node.checked = item->is_task && (item->task_mark == 'x' || item->task_mark == 'X');
    } else if (type == MD_BLOCK_CODE) {
        tree->open(QStringLiteral("code"));  // a code block is code inside pre
    }
    return 0;
}

int excerptCloseBlock(MD_BLOCKTYPE type, void*, void* data) {
    auto* tree = static_cast<ExcerptTreeBuilder*>(data);
    if (type == MD_BLOCK_DOC) {
        return 0;
    }
    if (type == MD_BLOCK_CODE) {
        tree->close();
    }
    tree->close();
    return 0;
}

int excerptText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
    auto* tree = static_cast<ExcerptTreeBuilder*>(data);
    const QString value = QString::fromUtf8(text, qsizetype(size));
    switch (type) {
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            tree->element(QStringLiteral("br"));
            break;
        case MD_TEXT_NULLCHAR:
            tree->text(QString(QChar(0xFFFD)));
            break;
        case MD_TEXT_ENTITY: {
            // The parser hands entities over as written; the few common ones read as their characters.
            static const QHash<QString, QString> named{{QStringLiteral("&amp;"), QStringLiteral("&")},
                                                       {QStringLiteral("&lt;"), QStringLiteral("<")},
                                                       {QStringLiteral("&gt;"), QStringLiteral(">")},
                                                       {QStringLiteral("&quot;"), QStringLiteral("\"")},
                                                       {QStringLiteral("&nbsp;"), QStringLiteral("\u00A0")}};
            tree->text(named.value(value, value));
            break;
        }
        default:
            // The app's line-break tags come out of the preparing pass as line separators.
            tree->text(QString(value).replace(QChar(0x2028), QLatin1Char('\n')));
    }
    return 0;
}

// Flattens the tree into runs, carrying the styles of the enclosing elements.
class ExcerptRenderer {
public:
    ExcerptRenderer(QChar strongStart, QChar strongEnd) : strongStart_(strongStart), strongEnd_(strongEnd) {}

    std::vector<InspirationExcerptRun> runs;

    void render(const ExcerptNode& node, InspirationExcerptRun style) {
        if (node.tag.isEmpty()) {
            emitText(node.text, style);
            return;
        }
        const QString& tag = node.tag;
        if (tag == QLatin1String("br")) {
            emitText(QStringLiteral("\n"), style);
            return;
        }
        if (tag == QLatin1String("hr")) {
            emitText(QStringLiteral("―"), style);
            return;
        }
        if (tag == QLatin1String("img")) {
            for (const auto& child : node.children) {
                render(*child, style);  // the alternative text
            }
            return;
        }
        applyStyle(tag, style);
        QString between;
        if (tag == QLatin1String("ul") || tag == QLatin1String("ol") || tag == QLatin1String("table") ||
            tag == QLatin1String("thead") || tag == QLatin1String("tbody") || tag == QLatin1String("blockquote")) {
            between = QStringLiteral("\n");
        } else if (tag == QLatin1String("tr")) {
            between = QStringLiteral("  ·  ");
        }
        if (tag == QLatin1String("blockquote")) {
            emitText(QStringLiteral("│ "), style);
        }
        int number = node.start;
        bool first = true;
        for (const auto& child : node.children) {
            if (!first) {
                emitText(between, style);
            }
            first = false;
            if (tag == QLatin1String("ul")) {
                emitText(QStringLiteral("• "), style);
            } else if (tag == QLatin1String("ol")) {
                emitText(QStringLiteral("%1. ").arg(number++), style);
            }
            if (child->tag == QLatin1String("li") && child->task) {
                InspirationExcerptRun plain = style;
                emitText(child->checked ? QStringLiteral("☑ ") : QStringLiteral("☐ "), plain);
            }
            render(*child, style);
        }
    }

private:
    static void applyStyle(const QString& tag, InspirationExcerptRun& style) {
        if (tag == QLatin1String("strong") || tag == QLatin1String("th") ||
            (tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1].isDigit())) {
            style.bold = true;
        } else if (tag == QLatin1String("em")) {
            style.italic = true;
        } else if (tag == QLatin1String("del")) {
            style.struckThrough = true;
        } else if (tag == QLatin1String("code")) {
            style.code = true;
        } else if (tag == QLatin1String("a")) {
            style.link = true;
        } else if (tag == QLatin1String("blockquote")) {
            style.quote = true;
        }
    }

    // Splits at the marks of the app's bold runs, which switch bold on and off.
    void emitText(const QString& text, const InspirationExcerptRun& style) {
        QString piece;
        auto flush = [&] {
            if (piece.isEmpty()) {
                return;
            }
            InspirationExcerptRun run = style;
            run.bold = run.bold || markedBold_;
            run.text = piece;
            if (!runs.empty()) {
                InspirationExcerptRun& last = runs.back();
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
    bool markedBold_ = false;
};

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
        QStringList decorations;
        if (run.struckThrough) {
            decorations << QStringLiteral("line-through");
        }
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
    const QString piece = firstClusters(markdown, inspirationExcerptClusters);
    const AppMarkdownPrepared prepared = appMarkdownPrepare(piece);
    ExcerptTreeBuilder tree;
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = excerptOpenBlock;
    parser.leave_block = excerptCloseBlock;
    parser.enter_span = [](MD_SPANTYPE type, void*, void* data) {
        static_cast<ExcerptTreeBuilder*>(data)->open(excerptSpanTag(type));
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void* data) {
        static_cast<ExcerptTreeBuilder*>(data)->close();
        return 0;
    };
    parser.text = excerptText;
    const QByteArray utf8 = prepared.markdown.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &tree);
    ExcerptRenderer renderer(prepared.strongStart, prepared.strongEnd);
    bool first = true;
    for (const auto& block : tree.root().children) {
        if (!first) {
            renderer.render(ExcerptNode{QStringLiteral("br")}, {});
        }
        first = false;
        renderer.render(*block, {});
    }
    excerpt.runs = std::move(renderer.runs);
    if (piece.size() < markdown.size()) {
        if (!excerpt.runs.empty() && excerpt.runs.back() == InspirationExcerptRun{excerpt.runs.back().text}) {
            excerpt.runs.back().text += QStringLiteral("…");
        } else {
            excerpt.runs.push_back({QStringLiteral("…")});
        }
    }
    return excerpt;
}

}  // namespace verdane
