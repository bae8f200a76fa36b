#include "features/read_aloud/application/read_aloud_text.h"

#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <md4c.h>

#include <memory>
#include <vector>

namespace verdane {
namespace {

// One node of the parsed document: an element with children, or a text.
struct SpeechNode {
    QString tag;  // empty for a text
    QString text;
    std::vector<std::unique_ptr<SpeechNode>> children;
    SpeechNode* parent = nullptr;
};

// The shortcodes the parser lacks; an unknown one stays as written.
const QHash<QString, QString>& emojiShortcodes() {
    static const QHash<QString, QString> table{
        {QStringLiteral("smile"), QStringLiteral("😄")},      {QStringLiteral("smiley"), QStringLiteral("😃")},
        {QStringLiteral("grinning"), QStringLiteral("😀")},   {QStringLiteral("joy"), QStringLiteral("😂")},
        {QStringLiteral("wink"), QStringLiteral("😉")},       {QStringLiteral("blush"), QStringLiteral("😊")},
        {QStringLiteral("heart"), QStringLiteral("❤️")},      {QStringLiteral("+1"), QStringLiteral("👍")},
        {QStringLiteral("thumbsup"), QStringLiteral("👍")},   {QStringLiteral("-1"), QStringLiteral("👎")},
        {QStringLiteral("clap"), QStringLiteral("👏")},       {QStringLiteral("pray"), QStringLiteral("🙏")},
        {QStringLiteral("star"), QStringLiteral("⭐")},       {QStringLiteral("sparkles"), QStringLiteral("✨")},
        {QStringLiteral("fire"), QStringLiteral("🔥")},       {QStringLiteral("rocket"), QStringLiteral("🚀")},
        {QStringLiteral("tada"), QStringLiteral("🎉")},       {QStringLiteral("seedling"), QStringLiteral("🌱")},
        {QStringLiteral("sunny"), QStringLiteral("☀️")},      {QStringLiteral("muscle"), QStringLiteral("💪")},
        {QStringLiteral("bulb"), QStringLiteral("💡")},       {QStringLiteral("warning"), QStringLiteral("⚠️")},
        {QStringLiteral("white_check_mark"), QStringLiteral("✅")}, {QStringLiteral("x"), QStringLiteral("❌")},
        {QStringLiteral("thinking"), QStringLiteral("🤔")},   {QStringLiteral("100"), QStringLiteral("💯")},
    };
    return table;
}

QString replaceShortcodes(const QString& text) {
    static const QRegularExpression shortcode(QStringLiteral(":([a-z0-9_+\\-]+):"));
    QString out;
    qsizetype last = 0;
    for (auto it = shortcode.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const auto emoji = emojiShortcodes().constFind(match.captured(1));
        if (emoji == emojiShortcodes().constEnd()) {
            continue;
        }
        out += text.mid(last, match.capturedStart() - last) + *emoji;
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

QString decodeEntity(const QString& entity) {
    static const QHash<QString, QString> named{
        {QStringLiteral("&amp;"), QStringLiteral("&")},  {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},   {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")}, {QStringLiteral("&nbsp;"), QStringLiteral(" ")}};
    if (const auto found = named.constFind(entity); found != named.constEnd()) {
        return *found;
    }
    if (entity.startsWith(QLatin1String("&#"))) {
        const bool hex = entity.size() > 2 && (entity[2] == QLatin1Char('x') || entity[2] == QLatin1Char('X'));
        bool ok = false;
        const uint value = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        if (ok && value > 0 && value <= 0x10FFFF) {
            const char32_t codePoint = value;
            return QString::fromUcs4(&codePoint, 1);
        }
    }
    return entity;
}

class SpeechTreeBuilder {
public:
    SpeechTreeBuilder() : current_(&root_) {}

    SpeechNode& root() { return root_; }

    void open(const QString& tag) {
        auto node = std::make_unique<SpeechNode>();
        node->tag = tag;
        node->parent = current_;
        SpeechNode* raw = node.get();
        current_->children.push_back(std::move(node));
        current_ = raw;
    }
    void close() {
        if (current_->parent) {
            current_ = current_->parent;
        }
    }
    void text(const QString& text) {
        auto node = std::make_unique<SpeechNode>();
        node->text = text;
        node->parent = current_;
        current_->children.push_back(std::move(node));
    }
    void lineBreak() { open(QStringLiteral("br")), close(); }
    bool inCode() const {
        for (const SpeechNode* node = current_; node; node = node->parent) {
            if (node->tag == QLatin1String("code") || node->tag == QLatin1String("pre")) {
                return true;
            }
        }
        return false;
    }

private:
    SpeechNode root_;
    SpeechNode* current_;
};

QString blockTag(MD_BLOCKTYPE type) {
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
            return QStringLiteral("h");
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
        case MD_BLOCK_TD:
            return QStringLiteral("td");
        default:
            return QStringLiteral("p");
    }
}

QString spanTag(MD_SPANTYPE type) {
    switch (type) {
        case MD_SPAN_IMG:
            return QStringLiteral("img");
        case MD_SPAN_A:
            return QStringLiteral("a");
        case MD_SPAN_CODE:
            return QStringLiteral("code");
        default:
            return QStringLiteral("span");
    }
}

// The node rules: what each element reads as.
QString nodeText(const SpeechNode& node) {
    if (node.tag.isEmpty()) {
        return node.text;
    }
    if (node.tag == QLatin1String("br")) {
        return QStringLiteral("\n");
    }
    QStringList parts;
    for (const auto& child : node.children) {
        parts << nodeText(*child);
    }
    if (node.tag == QLatin1String("img")) {
        return parts.join(QString());  // the parser hands the alternative text as the image's children
    }
    static const QStringList lineJoined{QStringLiteral("ul"),    QStringLiteral("ol"),    QStringLiteral("table"),
                                        QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("blockquote")};
    if (lineJoined.contains(node.tag)) {
        return parts.join(QLatin1Char('\n'));
    }
    if (node.tag == QLatin1String("tr")) {
        return parts.join(QLatin1Char(' '));
    }
    return parts.join(QString());
}

// "> [!NOTE]" and its kin open an alert; the marker itself is not read.
QString withoutAlertMarkers(const QString& markdown) {
    static const QRegularExpression marker(
        QStringLiteral("(?m)^(\\s*>\\s*)\\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\\]\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = markdown;
    return out.replace(marker, QStringLiteral("\\1"));
}

QString parsedText(const QString& markdown) {
    SpeechTreeBuilder builder;
    const QByteArray utf8 = markdown.toUtf8();
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = [](MD_BLOCKTYPE type, void*, void* data) {
        if (type != MD_BLOCK_DOC) {
            static_cast<SpeechTreeBuilder*>(data)->open(blockTag(type));
        }
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* data) {
        if (type != MD_BLOCK_DOC) {
            static_cast<SpeechTreeBuilder*>(data)->close();
        }
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void*, void* data) {
        static_cast<SpeechTreeBuilder*>(data)->open(spanTag(type));
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void*, void* data) {
        static_cast<SpeechTreeBuilder*>(data)->close();
        return 0;
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* data) {
        auto* tree = static_cast<SpeechTreeBuilder*>(data);
        const QString value = QString::fromUtf8(text, qsizetype(size));
        switch (type) {
            case MD_TEXT_BR:
            case MD_TEXT_SOFTBR:
                tree->lineBreak();
                break;
            case MD_TEXT_ENTITY:
                tree->text(decodeEntity(value));
                break;
            case MD_TEXT_NULLCHAR:
                break;
            case MD_TEXT_NORMAL:
                tree->text(tree->inCode() ? value : replaceShortcodes(value));
                break;
            default:  // code, inline HTML and maths stay as written
                tree->text(value);
        }
        return 0;
    };
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &builder);
    QStringList blocks;
    for (const auto& child : builder.root().children) {
        blocks << nodeText(*child);
    }
    return blocks.join(QLatin1Char('\n'));
}

}  // namespace

QString readAloudPlainText(const QString& text) {
    const AppMarkdownPrepared prepared = appMarkdownPrepare(withoutAlertMarkers(appMarkdownSource(text)));
    QString plain = parsedText(prepared.markdown);
    plain.remove(prepared.strongStart).remove(prepared.strongEnd);
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    static const QRegularExpression invisible(QStringLiteral("[\\x{200B}-\\x{200F}\\x{FEFF}]"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n{3,}"));
    plain.remove(invisible);
    plain.replace(blanks, QStringLiteral(" "));
    plain.replace(blankLines, QStringLiteral("\n\n"));
    return plain.trimmed();
}

ReadAloudChunks::ReadAloudChunks(const QString& text) : codePoints_(text.toStdU32String()) {}

std::optional<QString> ReadAloudChunks::next() {
    const auto n = qsizetype(codePoints_.size());
    static const std::u32string sentenceEnds = U"\n!.?。！？";
    while (start_ < n) {
        qsizetype end = std::min(start_ + maximumLength, n);
        if (end < n) {
            for (qsizetype i = end - 1; i >= start_ + searchFloor; --i) {
                if (sentenceEnds.find(codePoints_[size_t(i)]) != std::u32string::npos) {
                    end = i + 1;
                    break;
                }
            }
        }
        const QString chunk =
            QString::fromStdU32String(codePoints_.substr(size_t(start_), size_t(end - start_))).trimmed();
        start_ = end;
        if (!chunk.isEmpty()) {
            return chunk;
        }
    }
    return std::nullopt;
}

}  // namespace verdane
