/*
 * A word-wrapping label that keeps its measurements and laid-out lines instead of redoing them on
 * each size query and paint. follow() compares a snapshot of the label's properties with the one
 * last measured for and drops the caches on a difference, so the public queries and paintEvent()
 * call it first. laysOutItself() then picks the route: simple plain text goes through linesAt(),
 * whose layouts serve both sizing and drawing, and the rest goes to QLabel.
 */
#include "core/widgets/controls/app_wrapped_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QPicture>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// When the limit is reached the whole cache is emptied, which costs a new measurement but cannot
// change a result.
constexpr qsizetype maxKeptHeights = 16;  // a few widths: a window resized keeps asking new ones
constexpr std::size_t maxKeptLines = 8;

// Characters the toolkit rewrites before it lays a label's text out.
bool rewrittenByToolkit(QChar c) { return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c); }

}  // namespace

AppWrappedLabel::AppWrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

AppWrappedLabel::~AppWrappedLabel() = default;

// Collects the properties that measurements depend on. A property that affects size or line breaks
// but is absent here would let follow() keep stale results, so a new dependency must be added to
// it.
AppWrappedLabel::Basis AppWrappedLabel::basis() const {
    return {.text = text(),
            .font = font().key(),
            .picture = pixmap().cacheKey(),
            .contents = contentsMargins(),
            .minimum = minimumSize(),
            .maximum = maximumSize(),
            .margin = margin(),
            .indent = indent(),
            .frame = frameWidth(),
            .alignment = int(alignment()),
            .format = int(textFormat()),
            .interaction = int(textInteractionFlags()),
            .wrap = wordWrap(),
            .buddy = buddy() != nullptr,
            .rightToLeft = layoutDirection() == Qt::RightToLeft,
            .enabled = isEnabled(),
            .scale = devicePixelRatioF(),
            .dpi = qreal(logicalDpiY())};
}

void AppWrappedLabel::follow() const {
    Basis now = basis();
    if (now == measuredFor_) {
        return;
    }
    // The snapshot and the four caches change together; keeping one of them would mix sizes from
    // two states of the label.
    measuredFor_ = std::move(now);
    sizeHint_.reset();
    minimumSizeHint_.reset();
    heights_.clear();
    lines_.clear();
}

// Plain, wrapped, left-to-right text that nobody selects: the label then
// measures and draws it with the font metrics' text layout, which this
// label repeats with the lines it keeps.
bool AppWrappedLabel::laysOutItself() const {
    // Automatic format counts as plain when the text does not look like rich text. Each further
    // condition excludes something linesAt() or paintEvent() does not reproduce, such as
    // selection, justified text, a buddy's shortcut or the look of a disabled label; those labels
    // keep QLabel's own measuring and drawing.
    const QString shown = text();
    const bool plain =
        textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(shown));
    const QFont f = font();
    return plain && wordWrap() && !shown.isEmpty() && pixmap().isNull() && picture().isNull() && !movie() &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) && !buddy() &&
           !(alignment() & Qt::AlignJustify) && layoutDirection() == Qt::LeftToRight && !shown.isRightToLeft() &&
           isEnabled() && !f.underline() && !f.strikeOut() && !f.overline() &&
           std::none_of(shown.cbegin(), shown.cend(), rewrittenByToolkit);
}

// Returns the layout for one width, making it on first use. The reference holds until the next
// call that adds or clears lines, so copy what is needed before asking for another width.
const AppWrappedLabel::Lines& AppWrappedLabel::linesAt(int width) const {
    width = std::max(0, width);
    const auto kept = std::find_if(lines_.begin(), lines_.end(), [&](const Lines& l) { return l.width == width; });
    if (kept != lines_.end()) {
        return *kept;
    }
    if (lines_.size() >= maxKeptLines) {
        lines_.clear();
    }
    Lines made;
    made.width = width;
    // Passing the label as paint device makes the layout use its resolution.
    made.layout = std::make_unique<QTextLayout>(text(), font(), this);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    // Lines are laid out flush left; paintEvent() shifts each one for the label's alignment.
    option.setAlignment(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    made.layout->setTextOption(option);
    made.layout->setCacheEnabled(true);
    // Each line starts on a whole pixel, a leading apart from the one above.
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = -leading, widest = 0;
    made.layout->beginLayout();
    for (QTextLine line = made.layout->createLine(); line.isValid(); line = made.layout->createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        widest = std::max(widest, line.naturalTextWidth());
        made.ascent = std::max(made.ascent, line.ascent());
        made.descent = std::max(made.descent, line.descent());
    }
    made.layout->endLayout();
    made.box = QRectF(0, 0, widest, height).toAlignedRect().size();
    made.narrowest = made.layout->minimumWidth();
    lines_.push_back(std::move(made));
    return lines_.back();
}

// Room around the text besides the contents margins: the margin on both sides, plus the indent
// along each axis where the text is aligned to an edge. A negative indent on a framed label means
// one derived from the width of an x.
QSize AppWrappedLabel::textExtra() const {
    int horizontal = 2 * margin(), vertical = horizontal;
    int extra = indent();
    if (extra < 0 && frameWidth()) {
        extra = fontMetrics().horizontalAdvance(u'x') - 2 * margin();
    }
    if (extra > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
        horizontal += align & (Qt::AlignLeft | Qt::AlignRight) ? extra : 0;
        vertical += align & (Qt::AlignTop | Qt::AlignBottom) ? extra : 0;
    }
    return {horizontal, vertical};
}

// Gives the full label size for a width; a negative width asks for the preferred size. A minimum
// width above 0 replaces the negative value, so such a label is measured at that width and skips
// the narrowing steps.
QSize AppWrappedLabel::sizeForWidth(int width) const {
    if (minimumWidth() > 0) {
        width = std::max(width, minimumWidth());
    }
    const QMargins contents = contentsMargins();
    const QSize around = textExtra() + QSize(contents.left() + contents.right(), contents.top() + contents.bottom());
    const bool preferred = width < 0;
    if (preferred) {
        width = std::min(fontMetrics().averageCharWidth() * 80, maximumWidth());
    }
    // From here on the width is that of the text alone; the surroundings are added back at the
    // end.
    width -= around.width();
    QSize box = linesAt(width).box;
    // The preferred width: narrower while the text stays short, as a plain label picks it.
    const int lineSpacing = fontMetrics().lineSpacing();
    if (preferred && box.height() < 4 * lineSpacing && box.width() > width / 2) {
        box = linesAt(width / 2).box;
    }
    // With a starting width of 480, a one-line text of 150 px passes the first test, as 150 is not
    // above 240, but exceeds 120 here and is laid out again at 120.
    if (preferred && box.height() < 2 * lineSpacing && box.width() > width / 4) {
        box = linesAt(width / 4).box;
    }
    return (box + around).expandedTo(minimumSize());
}

QSize AppWrappedLabel::sizeHint() const {
    follow();
    if (!sizeHint_) {
        if (laysOutItself()) {
            ensurePolished();
            // Polishing can apply a style sheet or font, so the snapshot is compared again before
            // measuring.
            follow();
            sizeHint_ = sizeForWidth(-1);
        } else {
            sizeHint_ = QLabel::sizeHint();
        }
    }
    return *sizeHint_;
}

QSize AppWrappedLabel::minimumSizeHint() const {
    follow();
    if (!minimumSizeHint_) {
        if (laysOutItself()) {
            // Asked for first because it also leaves laid-out lines behind, which the one-line
            // height and the narrowest width below can reuse.
            const QSize preferred = sizeHint();
            QSize minimum(0, std::min(preferred.height(), oneLineHeight()));
            if (minimumWidth() > 0) {
                // Width 0 is raised to the minimum width inside sizeForWidth().
                minimum.setWidth(sizeForWidth(0).width());
            } else {
                // At no width every line holds one piece that cannot be broken: the widest one.
                const QMargins contents = contentsMargins();
                const int around = textExtra().width() + contents.left() + contents.right();
                // The widest unbreakable piece does not depend on the wrap width, so any kept
                // layout can supply it.
                const Lines& lines = lines_.empty() ? linesAt(QWIDGETSIZE_MAX) : lines_.front();
                minimum.setWidth(
                    std::max(QRectF(0, 0, lines.narrowest, 1).toAlignedRect().width() + around, minimumSize().width()));
            }
            minimumSizeHint_ = minimum;
        } else {
            minimumSizeHint_ = QLabel::minimumSizeHint();
        }
    }
    return *minimumSizeHint_;
}

// The height at no limit of width, where a plain label lays its text out once
// more. Without a forced break the text is then one line, whose height comes
// from any lines laid out already.
int AppWrappedLabel::oneLineHeight() const {
    const QString shown = text();
    // A forced break gives several lines even at unlimited width, so the shortcut below would come
    // out too low.
    if (lines_.empty() || shown.contains(QChar::LineSeparator) || shown.contains(QChar::ParagraphSeparator)) {
        return sizeForWidth(QWIDGETSIZE_MAX).height();
    }
    const Lines& lines = lines_.front();
    const QMargins contents = contentsMargins();
    const int around = textExtra().height() + contents.top() + contents.bottom();
    // Uses the tallest ascent and descent of all lines, since at unlimited width they share one
    // line: 12.2 and 3.1 make 15.3, rounded up to 16.
    const int text = QRectF(0, 0, 1, lines.ascent + lines.descent).toAlignedRect().height();
    return std::max(text + around, minimumSize().height());
}

int AppWrappedLabel::heightForWidth(int width) const {
    follow();
    // Results of both routes are kept here, since layouts tend to ask for the same width
    // repeatedly.
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd()) {
        return *known;
    }
    if (heights_.size() >= maxKeptHeights) {
        heights_.clear();
    }
    const int height = laysOutItself() ? sizeForWidth(width).height() : QLabel::heightForWidth(width);
    heights_.insert(width, height);
    return height;
}

void AppWrappedLabel::paintEvent(QPaintEvent* event) {
    follow();
    if (!laysOutItself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    // The text's box: the contents less the margin and the indent on the aligned sides.
    QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    int extra = indent();
    if (extra < 0 && frameWidth()) {
        // Half an x on the aligned side, where textExtra() reserves a whole one: with an x of 8 px
        // and a margin of 1, sizing reserves 6 and the text moves by 3.
        extra = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    }
    if (extra > 0) {
        box.adjust(align & Qt::AlignLeft ? extra : 0, align & Qt::AlignTop ? extra : 0,
                   align & Qt::AlignRight ? -extra : 0, align & Qt::AlignBottom ? -extra : 0);
    }
    // Usually the same width heightForWidth() measured, so the kept layout is drawn without
    // breaking the text again.
    const Lines& lines = linesAt(box.width());
    const QTextLayout& layout = *lines.layout;
    // Lines are drawn until one reaches the box's bottom; the text is placed by the height they take.
    int shown = 0;
    qreal height = 0, widest = 0;
    while (shown < layout.lineCount()) {
        const QTextLine line = layout.lineAt(shown++);
        height = line.y() + line.ascent() + line.descent();
        widest = std::max(widest, line.naturalTextWidth());
        // In a 40 px high box, lines of 15 px end at 15, 30 and 45, so three are drawn and the
        // third is cut by the clip.
        if (height >= box.height()) {
            break;
        }
    }
    qreal top = 0;
    if (align & Qt::AlignBottom) {
        // Negative when the text is taller than the box; bottom-aligned text then loses its top,
        // centred text a part at both ends.
        top = box.height() - height;
    } else if (align & Qt::AlignVCenter) {
        top = (box.height() - height) / 2;
    }
    qreal left = 0;
    if (align & Qt::AlignRight) {
        left = box.width() - widest;
    } else if (align & Qt::AlignHCenter) {
        left = (box.width() - widest) / 2;
    }
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    // Clipping is set up just for text that sticks out of the box.
    if (!QRectF(box).contains(QRectF(box.x() + left, box.y() + top, widest, height))) {
        painter.setClipRect(box, Qt::IntersectClip);
    }
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        qreal x = 0;
        if (align & Qt::AlignRight) {
            // Each line is shifted by its own width: a 60 px line in a 100 px box starts at 40
            // when right-aligned and at 20 when centred.
            x = box.width() - line.horizontalAdvance();
        } else if (align & Qt::AlignHCenter) {
            x = (box.width() - line.horizontalAdvance()) / 2;
        }
        // draw() adds the line's own position within the layout, so the point passed holds just
        // the offset of the whole text and the shift of this line.
        line.draw(&painter, QPointF(box.x() + x, box.y() + top));
    }
}

}  // namespace verdane
