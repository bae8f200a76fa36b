/*
 * Turns a title, a metadata line and markdown into poster pages and renders them as PNG. The
 * constructor does the costly work once: it walks the markdown into one styled string, lays that
 * out as a single tall column and cuts the column into slices, one a page. Attachments follow the
 * text, each on a page of its own. paint() and png() are const and only read this result, taking
 * page numbers that start at 0.
 */
#include "features/course_services/presentation/widgets/summary_poster_document.h"

#include "core/error/platform_errors.h"
#include "core/file/ai_content_label.h"
#include "core/utils/markdown_tree.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/share/share_font.h"
#include "core/widgets/share/share_image_layout.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QTextLine>

#include <algorithm>
#include <utility>

namespace verdane {
namespace {

const QColor kPosterBackground(0xFA, 0xF7, 0xF0);
const QColor kPosterAccent(0x54, 0x87, 0x68);
const QColor kPosterBody(0x29, 0x46, 0x37);
const QColor kPosterSecondary(0x62, 0x76, 0x67);
const QColor kPosterRule(0xD7, 0xDF, 0xCF);
// QTextLayout breaks a line at this character and not at '\n', so the whole poster can be one
// layout. plainText() turns it back into '\n'.
const QChar kPosterBreak(QChar::LineSeparator);

QFont posterFont(double size, bool bold = false, bool italic = false) {
    QFont font(QString::fromLatin1(shareFontFamily));
    font.setPixelSize(qRound(size));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The styled text of the markdown, built while its tree is walked.
class PosterTextBuilder {
public:
    struct Style {
        bool bold = false;
        bool italic = false;
        double size = 18;
        QColor color = kPosterBody;
    };

    void append(const QString& text, const Style& style) {
        if (text.isEmpty()) {
            return;
        }
        // A run in the style of the run before it extends that run: fewer
        // format ranges, fewer items for the layout to shape.
        if (!formats.isEmpty() && lastStyle && sameStyle(*lastStyle, style) &&
            formats.back().start + formats.back().length == static_cast<int>(this->text.size())) {
            formats.back().length += static_cast<int>(text.size());
            this->text += text;
            return;
        }
        // The range starts at the text's present length, so it has to be recorded before the text
        // is added. Appending "ab" and then "cd" in one style gives a single range, first (0, 2),
        // then (0, 4).
        lastStyle = style;
        formats.append({static_cast<int>(this->text.size()), static_cast<int>(text.size()), formatOf(style)});
        this->text += text;
    }
    // One format a style: every run of a style shares its format and font, so
    // the layout finds the font's engines once instead of once a run.
    const QTextCharFormat& formatOf(const Style& style) {
        const auto known = std::find_if(styleFormats.begin(), styleFormats.end(),
                                        [&](const auto& entry) { return sameStyle(entry.first, style); });
        if (known != styleFormats.end()) {
            return known->second;
        }
        QTextCharFormat format;
        format.setFont(posterFont(style.size, style.bold, style.italic));
        format.setForeground(style.color);
        // The reference is good only until another style is added, since the vector may then move
        // its entries; append() copies the format at once.
        return styleFormats.emplace_back(style, format).second;
    }
    void breaks(int count) { append(QString(count, kPosterBreak), current()); }
    // Outside any node this is the default Style: size 18 in the body colour.
    Style current() const { return styles.empty() ? Style{} : styles.back(); }
    void push(Style style) { styles.push_back(style); }
    void pop() {
        if (!styles.empty()) {
            styles.pop_back();
        }
    }

    static bool sameStyle(const Style& a, const Style& b) {
        return a.bold == b.bold && a.italic == b.italic && a.size == b.size && a.color == b.color;
    }

    QString text;
    QList<QTextLayout::FormatRange> formats;
    std::vector<std::pair<Style, QTextCharFormat>> styleFormats;
    std::optional<Style> lastStyle;
    std::vector<Style> styles;
    // The counter of each open ordered list; none for a bullet list.
    std::vector<std::optional<int>> lists;
};

// Lays out a node in the style of the nodes around it: headings large and
// bold, code smaller, list items numbered or bulleted, blocks apart.
void posterNode(PosterTextBuilder& b, const MarkdownNode& node) {
    // Nodes handled in this first switch return before a style is pushed, so they must not reach
    // the pop() at the end.
    switch (node.kind) {
    case MarkdownNodeKind::LineBreak:
        b.breaks(1);
        return;
    case MarkdownNodeKind::SoftBreak:
        b.append(QStringLiteral(" "), b.current());
        return;
    case MarkdownNodeKind::NullChar:
        return;
    case MarkdownNodeKind::CodeText:
        b.append(QString(node.text).replace(QLatin1Char('\n'), kPosterBreak), b.current());
        return;
    case MarkdownNodeKind::Text:
    case MarkdownNodeKind::Entity:
    case MarkdownNodeKind::HtmlText:
        b.append(node.text, b.current());
        return;
    default:
        break;
    }
    // Starts from a copy of the surrounding style, so nested nodes combine: emphasis inside strong
    // text is bold and italic, and code inside a heading stays bold but drops from 23 to 16.
    PosterTextBuilder::Style style = b.current();
    switch (node.kind) {
    case MarkdownNodeKind::Heading:
        style.bold = true;
        style.size = 23;
        break;
    case MarkdownNodeKind::HeaderCell:
    case MarkdownNodeKind::Strong:
        style.bold = true;
        break;
    case MarkdownNodeKind::Emphasis:
        style.italic = true;
        break;
    case MarkdownNodeKind::CodeBlock:
    case MarkdownNodeKind::Code:
        style.size = 16;
        break;
    case MarkdownNodeKind::OrderedList:
        // Each open list has its own entry, so an inner list does not disturb the outer one's
        // numbering.
        b.lists.push_back(node.start);
        break;
    case MarkdownNodeKind::BulletList:
        b.lists.push_back(std::nullopt);
        break;
    default:
        break;
    }
    b.push(style);
    if (node.kind == MarkdownNodeKind::ListItem) {
        // Writes the number and then advances it, so a list starting at 3 gives "3. " and "4. ".
        // An item in a bullet list, or with no list open, gets a bullet.
        if (!b.lists.empty() && b.lists.back()) {
            b.append(QString::number(*b.lists.back()) + QStringLiteral(". "), style);
            b.lists.back() = *b.lists.back() + 1;
        } else {
            b.append(QStringLiteral("• "), style);
        }
    }
    for (const MarkdownNode& child : node.children) {
        posterNode(b, child);
    }
    // The trailing breaks are written before pop(), so they have the node's own size. Two breaks
    // end the line and leave an empty one after it; a paragraph inside a list item therefore ends
    // in three, two of its own and one from the item.
    switch (node.kind) {
    case MarkdownNodeKind::Cell:
    case MarkdownNodeKind::HeaderCell:
        b.append(QStringLiteral("  "), b.current());
        break;
    case MarkdownNodeKind::ListItem:
        b.breaks(1);
        break;
    case MarkdownNodeKind::Heading:
    case MarkdownNodeKind::Paragraph:
    case MarkdownNodeKind::CodeBlock:
    case MarkdownNodeKind::Quote:
    case MarkdownNodeKind::TableRow:
        b.breaks(2);
        break;
    case MarkdownNodeKind::OrderedList:
    case MarkdownNodeKind::BulletList:
        if (!b.lists.empty()) {
            b.lists.pop_back();
        }
        break;
    default:
        break;
    }
    b.pop();
}

}  // namespace

SummaryPosterDocument::SummaryPosterDocument(QString title, QString metadata, QString markdown,
                                             std::vector<SummaryPosterAttachment> attachments, QString footerHost)
    : attachments_(std::move(attachments)), footerHost_(std::move(footerHost)) {
    // Comes before any posterFont() call, as those fonts name the shared family.
    ensureShareFontFamily();
    PosterTextBuilder builder;
    builder.append(title + kPosterBreak, {.bold = true, .size = 28});
    builder.append(metadata + kPosterBreak + kPosterBreak, {.size = 13, .color = kPosterSecondary});
    for (const MarkdownNode& block : markdownTree(appMarkdownSource(markdown)).children) {
        posterNode(builder, block);
    }

    layout_ = std::make_unique<QTextLayout>(builder.text, posterFont(18));
    layout_->setFormats(builder.formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    // The shaped text stays with the layout: a page turn draws its lines without itemizing and shaping the text again.
    layout_->setCacheEnabled(true);
    std::vector<QRectF> boxes;
    double y = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        // A line has no text or metrics until it is given a width, so this precedes ascent() and
        // descent().
        line.setLineWidth(columnWidth);
        const double natural = line.ascent() + line.descent();
        // Spreads the lines and centres the text in the added space: a natural height of 23.4
        // becomes 33, with 4.8 above and 4.8 below. The boxes follow one another without gaps, so
        // their heights add up to the column's height.
        const double lineHeight = natural * 1.65 / 1.17;
        line.setPosition(QPointF(0, y + (lineHeight - natural) / 2));
        boxes.emplace_back(0, y, columnWidth, lineHeight);
        y += lineHeight;
    }
    layout_->endLayout();
    height_ = y;
    slices_ = shareImageSlices(boxes, height_, textHeight);
    // There is at least one text page, even an empty one, so attachments never begin before page
    // 1.
    if (slices_.empty()) {
        slices_.emplace_back(0, 0);
    }
}

std::optional<SummaryPosterAttachment> SummaryPosterDocument::attachmentAt(int page) const {
    // Negative for text pages. With 3 slices and 2 attachments, pages 3 and 4 give attachments 0
    // and 1, and page 5 gives none.
    const int index = page - static_cast<int>(slices_.size());
    if (index < 0 || index >= static_cast<int>(attachments_.size())) {
        return std::nullopt;
    }
    return attachments_[static_cast<std::size_t>(index)];
}

QString SummaryPosterDocument::plainText() const {
    return layout_ ? layout_->text().replace(kPosterBreak, QLatin1Char('\n')) : QString();
}

void SummaryPosterDocument::paint(QPainter& painter, int page, const QString& label, const QImage& image) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, canvasWidth, canvasHeight), kPosterBackground);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(38, 35, 36, 5), 3, 3);
    painter.fillPath(bar, kPosterAccent);
    painter.setPen(kPosterSecondary);
    // With no label a small fixed heading takes its place; the height is measured from whichever
    // font is used.
    const QFont header = label.isEmpty() ? posterFont(12) : posterFont(36);
    painter.setFont(header);
    const double headerHeight = QFontMetricsF(header).height() * 1.2;
    painter.drawText(QRectF(38, 52, columnWidth, headerHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     label.isEmpty() ? QStringLiteral("VERDANE") : label);
    if (const std::optional<SummaryPosterAttachment> attachment = attachmentAt(page)) {
        painter.setPen(kPosterBody);
        const QFont labelFont = posterFont(24, true);
        painter.setFont(labelFont);
        const QRectF labelBox = painter.boundingRect(QRectF(38, 98, columnWidth, 200), Qt::TextWordWrap, attachment->label);
        painter.drawText(QRectF(38, 98, columnWidth, labelBox.height() * 1.3), Qt::TextWordWrap, attachment->label);
        // The picture gets what the wrapped label leaves, down to 736: a label measured at 40
        // takes 52, so the room starts at 170 and is 566 high. The picture is fitted to that room
        // and centred, so a small one is enlarged.
        const double h = labelBox.height() * 1.3;
        if (!image.isNull()) {
            const QRectF room(38, 118 + h, columnWidth, 736 - (118 + h));
            QSizeF size = image.size();
            size.scale(room.size(), Qt::KeepAspectRatio);
            const QRectF target(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image);
        }
    } else if (layout_ && page >= 0 && page < static_cast<int>(slices_.size())) {
        // The column is shifted so that the slice's start lands at textTop: for a slice from 600
        // to 1150 it is drawn 600 higher. The clip cuts off what lies outside the slice, and the
        // inner restore() lifts it again before the footer is drawn.
        const auto [start, end] = slices_[static_cast<std::size_t>(page)];
        const QRectF slice(38, textTop, columnWidth, end - start);
        painter.save();
        painter.setClipRect(slice);
        painter.setPen(kPosterBody);
        // Only the lines of this page are drawn: a page turn costs one page, not the whole text.
        layout_->draw(&painter, QPointF(38, textTop - start), {}, slice);
        painter.restore();
    }
    // A pen of width 0 is one device pixel wide at any scale, so the rule stays a hairline in the
    // doubled PNG too.
    painter.setPen(QPen(kPosterRule, 0));
    painter.drawLine(QPointF(38, 759), QPointF(502, 759));
    painter.setPen(kPosterSecondary);
    painter.setFont(posterFont(12));
    painter.drawText(QRectF(38, 775, columnWidth, 20), Qt::AlignLeft | Qt::TextSingleLine,
                     footerHost_ + QString(38, QLatin1Char(' ')) + QString::number(page + 1) + QStringLiteral(" / ") +
                         QString::number(pages()));
    painter.restore();
}

QByteArray SummaryPosterDocument::png(int page, const QString& label, const std::optional<QImage>& image) const {
    // An attachment page without its picture is refused here, whereas paint() just leaves the
    // space blank. On a text page the image is ignored.
    const bool imagePage = attachmentAt(page).has_value();
    if (imagePage && (!image || image->isNull())) {
        throw StateError(QStringLiteral("Report image is not ready"));
    }
    QByteArray bytes;
    {
        QImage canvas(1080, 1620, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(kPosterBackground);
        QPainter painter(&canvas);
        // The layout is in units of half a pixel count: 1080 × 1620 pixels show 540 × 810 units.
        painter.scale(2, 2);
        paint(painter, page, label, image.value_or(QImage()));
        // Painting has to be finished before the canvas is encoded. The block then closes the
        // buffer before bytes is used again.
        painter.end();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!canvas.save(&buffer, "PNG")) {
            throw FormatException(QStringLiteral("图片生成失败"));
        }
    }
    // Only text pages with a label go through labelAiPng(); on an attachment page the label
    // appears in the drawn header alone.
    if (!label.isEmpty() && !imagePage) {
        bytes = labelAiPng(bytes);
    }
    return bytes;
}

}  // namespace verdane
