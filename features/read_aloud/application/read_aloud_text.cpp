/*
 * Turns markdown into speakable text, and hands a plain text out piece by piece.
 * readAloudPlainText prepares the source, parses it into a tree, has nodeText flatten each
 * top-level block recursively, and tidies the white space last. ReadAloudChunks works apart from
 * that: it holds its own copy of a text and a position that next() moves forward until the end is
 * reached.
 */
#include "features/read_aloud/application/read_aloud_text.h"

#include "core/utils/markdown_tree.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/markdown/app_markdown_syntax.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace verdane {
namespace {

// The shortcodes the parser lacks; an unknown one stays as written.
const QHash<QString, QString>& emojiShortcodes() {
    // Built once, on first use. The keys have no colons, because replaceShortcodes looks up only
    // the name captured between them.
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

// Copies the text between known shortcodes and puts the emoji in their place. In "a :tada: b" the
// match covers positions 2 to 7, so "a " and the emoji are appended, `last` becomes 8, and the
// remaining " b" is added at the end.
QString replaceShortcodes(const QString& text) {
    static const QRegularExpression shortcode(QStringLiteral(":([a-z0-9_+\\-]+):"));
    QString out;
    qsizetype last = 0;
    for (auto it = shortcode.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const auto emoji = emojiShortcodes().constFind(match.captured(1));
        if (emoji == emojiShortcodes().constEnd()) {
            // `last` stays where it was, so the unknown shortcode is copied as written along with
            // the text around it.
            continue;
        }
        out += text.mid(last, match.capturedStart() - last) + *emoji;
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

// Expects the whole entity, from the ampersand to the closing semicolon. Named entities outside
// this short table, and numbers that cannot be used, come back unchanged.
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
        // Cuts off the prefix and the semicolon: "&#65;" has 5 characters, so 2 are taken from
        // position 2, giving 65; "&#x41;" has 6, so 2 are taken from position 3, giving
        // hexadecimal 41, which is also 65. Both read as "A".
        const uint value = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        // Zero and values above the last Unicode code point are refused, and the entity is then
        // read as written.
        if (ok && value > 0 && value <= 0x10FFFF) {
            const char32_t codePoint = value;
            return QString::fromUcs4(&codePoint, 1);
        }
    }
    return entity;
}

// What each node reads as; ordinary text inside code keeps its shortcodes as written.
QString nodeText(const MarkdownNode& node, bool inCode = false) {
    switch (node.kind) {
        case MarkdownNodeKind::Text:
            return inCode ? node.text : replaceShortcodes(node.text);
        case MarkdownNodeKind::Entity:
            return decodeEntity(node.text);
        case MarkdownNodeKind::NullChar:
            return QString();
        case MarkdownNodeKind::CodeText:
        case MarkdownNodeKind::HtmlText:  // code and inline HTML stay as written
            return node.text;
        case MarkdownNodeKind::LineBreak:
        case MarkdownNodeKind::SoftBreak:
            return QStringLiteral("\n");
        default:
            break;
    }
    // Once true, this holds for the whole subtree, so text nested deeper inside code also keeps
    // its shortcodes.
    const bool childrenInCode =
        inCode || node.kind == MarkdownNodeKind::Code || node.kind == MarkdownNodeKind::CodeBlock;
    QStringList parts;
    for (const MarkdownNode& child : node.children) {
        parts << nodeText(child, childrenInCode);
    }
    // Without a separator the last word of one child and the first word of the next would run
    // together; the same goes for the cells of a table row below.
    if (markdownChildrenOnOwnLines(node.kind)) {
        return parts.join(QLatin1Char('\n'));
    }
    if (node.kind == MarkdownNodeKind::TableRow) {
        return parts.join(QLatin1Char(' '));
    }
    return parts.join(QString());  // an image reads as its alternative text, its children
}

// "> [!NOTE]" and its kin open an alert; the marker itself is not read.
QString withoutAlertMarkers(const QString& markdown) {
    // Matches only when the marker is alone on its line, in upper or lower case. A marker followed
    // by other words stays in the text.
    static const QRegularExpression marker(
        QStringLiteral("(?m)^(\\s*>\\s*)\\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\\]\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = markdown;
    // The captured quote prefix is put back, so "> [!NOTE]" becomes "> " and the line still
    // belongs to its quote when the text is parsed.
    return out.replace(marker, QStringLiteral("\\1"));
}

QString parsedText(const QString& markdown) {
    QStringList blocks;
    // Each top-level block starts on a new line, which also gives ReadAloudChunks a place to cut,
    // as it counts a line break as a sentence end.
    for (const MarkdownNode& block : markdownTree(markdown).children) {
        blocks << nodeText(block);
    }
    return blocks.join(QLatin1Char('\n'));
}

}  // namespace

QString readAloudPlainText(const QString& text) {
    const AppMarkdownPrepared prepared = appMarkdownPrepare(withoutAlertMarkers(appMarkdownSource(text)));
    QString plain = parsedText(prepared.markdown);
    // The strong marks come from the preparation and pass through the parser as ordinary text, so
    // they can be taken out only once the tree has been flattened.
    plain.remove(prepared.strongStart).remove(prepared.strongEnd);
    // Done before the blank lines are squeezed, so that line separators count as line breaks
    // there.
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    static const QRegularExpression invisible(QStringLiteral("[\\x{200B}-\\x{200F}\\x{FEFF}]"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n{3,}"));
    // Invisible characters go first: one standing between two spaces would otherwise keep them
    // apart, and both spaces would survive the squeezing.
    plain.remove(invisible);
    plain.replace(blanks, QStringLiteral(" "));
    plain.replace(blankLines, QStringLiteral("\n\n"));
    return plain.trimmed();
}

// Held as UTF-32 so that lengths and cuts count whole code points; a cut can never fall inside a
// surrogate pair.
ReadAloudChunks::ReadAloudChunks(const QString& text) : codePoints_(text.toStdU32String()) {}

// Each round moves `start_` forward by at least one code point, so the loop ends, and calls after
// the end keep returning none. With 1000 code points and a single full stop at index 350, the
// chunks cover 0 to 350, 351 to 750 and 751 to 999.
std::optional<QString> ReadAloudChunks::next() {
    const auto n = qsizetype(codePoints_.size());
    static const std::u32string sentenceEnds = U"\n!.?。！？";
    while (start_ < n) {
        qsizetype end = std::min(start_ + maximumLength, n);
        // A remainder that fits is taken whole, even if it holds several sentences.
        if (end < n) {
            // Searches backwards, so the last sentence end in range wins and the chunk is as long
            // as possible. A sentence end before the floor is passed over, as it would make the
            // chunk too short; with none in range the cut stays at the full length.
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
        // A stretch of nothing but white space is skipped and the next one is tried, so an empty
        // chunk is never handed to a voice.
        if (!chunk.isEmpty()) {
            return chunk;
        }
    }
    return std::nullopt;
}

}  // namespace verdane
