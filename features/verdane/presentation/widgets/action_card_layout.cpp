/*
 * Measures an action card's texts and turns them into size hints, a height for a width, and a
 * rectangle for each part. The row helpers give each row a smallest and a preferred size; the two
 * hints combine these, while heightForWidth and place wrap the texts again for the width at hand.
 * Because both take row heights from the same helpers, a card given its heightForWidth has exactly
 * the room that place uses. Content and font are fixed at construction, so the sizes kept in the
 * mutable members are never cleared.
 */
#include "features/verdane/presentation/widgets/action_card_layout.h"

#include <QWidget>

#include <algorithm>

namespace verdane {
namespace {

constexpr int cardSpacing = 6;    // between the rows of the card, and the parts of a row
constexpr int footerSpacing = 4;  // between the seed chips and the time
constexpr int dotSide = 10;
constexpr int rankSide = 24;

// A plain-text label's size for `width` as QLabel measures it: -1 asks for
// its preferred size (a wrapped text tries narrower widths while it stays
// short), 0 for its narrowest.
QSize labelSize(const QFontMetrics& metrics, const QString& text, bool wraps, int width) {
    const int flags = Qt::AlignLeft | (wraps ? Qt::TextWordWrap : 0);
    const bool tries = width < 0 && wraps;
    if (tries) {
        width = std::min(metrics.averageCharWidth() * 80, QWIDGETSIZE_MAX);
    } else if (width < 0) {
        width = 2000;
    }
    QRect box = metrics.boundingRect(0, 0, width, 2000, flags, text);
    // With an average character of 7 pixels the first try is 560 wide. A one-line text 200 wide is
    // not over 280, so it skips this step, but it is over 140 and is wrapped again at 140 below.
    if (tries && box.height() < 4 * metrics.lineSpacing() && box.width() > width / 2) {
        box = metrics.boundingRect(0, 0, width / 2, 2000, flags, text);
    }
    if (tries && box.height() < 2 * metrics.lineSpacing() && box.width() > width / 4) {
        box = metrics.boundingRect(0, 0, width / 4, 2000, flags, text);
    }
    return box.size();
}

// A label's preferred and smallest sizes as a layout takes them.
struct LabelHints {
    QSize min, hint;
};

// The narrowest wrap can be very tall, so the minimum pairs its width with another height: the
// lesser of the preferred height and the height at a practically unlimited width.
LabelHints labelHints(const QFontMetrics& metrics, const QString& text, bool wraps) {
    const QSize preferred = labelSize(metrics, text, wraps, -1);
    const QSize smallest(labelSize(metrics, text, wraps, 0).width(),
                         std::min(preferred.height(), labelSize(metrics, text, wraps, QWIDGETSIZE_MAX).height()));
    return {smallest, preferred.expandedTo(smallest)};
}

}  // namespace

// titleFont reads font_, so font_ must stay declared before titleMetrics_, as members are built in
// declaration order.
ActionCardLayout::ActionCardLayout(ActionCardContent content, const QFont& font)
    : content_(std::move(content)), font_(font), metrics_(font), titleMetrics_(titleFont()) {}

QFont ActionCardLayout::titleFont() const {
    QFont title = font_;
    title.setWeight(QFont::DemiBold);
    return title;
}

QFont ActionCardLayout::rankFont() const {
    QFont rank = font_;
    rank.setBold(true);
    return rank;
}

QFont ActionCardLayout::chipFont() const {
    QFont chip = font_;
    chip.setPointSizeF(chip.pointSizeF() * 0.85);
    return chip;
}

int ActionCardLayout::chipsWidth() const {
    const QFontMetrics metrics(chipFont());
    int width = 0;
    for (const ActionCardChip& chip : content_.chips) {
        // Padding is 16 a chip, with 4 before each but the first: labels of 30 and 40 give 46 + 60
        // = 106.
        width += metrics.horizontalAdvance(chip.label) + 16 + (width > 0 ? 4 : 0);
    }
    return width;
}

int ActionCardLayout::chipHeight() const { return metrics_.height() + 4; }

int ActionCardLayout::previewWidth() const {
    // Three frames take 3 * 42 + 2 * 4 = 134; without the test, no frames would give -4.
    return content_.frames > 0 ? content_.frames * frameSide + (content_.frames - 1) * 4 : 0;
}

ActionCardLayout::Box ActionCardLayout::header() const {
    if (header_) {
        return *header_;
    }
    const LabelHints title = labelHints(titleMetrics_, content_.title, true);
    // Room beside the title: 16 for the dot, 30 for the rank chip, 46 for both. titleWidth must
    // take off the same amounts.
    int fixed = 0;
    int height = 0;
    if (content_.unreadDot) {
        fixed += cardSpacing + dotSide;
        height = dotSide;
    }
    if (!content_.rankLetter.isEmpty()) {
        fixed += cardSpacing + rankSide;
        height = rankSide;
    }
    const QSize min(title.min.width() + fixed, std::max(title.min.height(), height));
    header_ = Box{min, QSize(title.hint.width() + fixed, std::max(title.hint.height(), height)).expandedTo(min)};
    return *header_;
}

ActionCardLayout::Box ActionCardLayout::description() const {
    const LabelHints text = labelHints(metrics_, content_.description, true);
    const QSize most(QWIDGETSIZE_MAX, metrics_.lineSpacing() * 2 + 2);
    return {text.min.boundedTo(most), text.hint.boundedTo(most)};
}

ActionCardLayout::Box ActionCardLayout::status() const {
    const QSize hint(metrics_.horizontalAdvance(content_.status) + 16, metrics_.height() + 6);
    // The minimum width is 0, so a long status never sets how narrow the card may get; place cuts
    // the badge to the room there is.
    return {QSize(0, hint.height()), hint};
}

ActionCardLayout::Box ActionCardLayout::left() const {
    const LabelHints time = labelHints(metrics_, content_.time, false);
    if (content_.chips.isEmpty()) {
        return {time.min, time.hint};
    }
    // Chips add only height here. Their width does not enter the hints, and place gives them the
    // column's width.
    const int above = chipHeight() + footerSpacing;
    return {QSize(time.min.width(), time.min.height() + above), QSize(time.hint.width(), time.hint.height() + above)};
}

ActionCardLayout::Box ActionCardLayout::footer() const {
    if (footer_) {
        return *footer_;
    }
    const Box column = left();
    const int preview = previewWidth();
    if (preview == 0) {
        footer_ = column;
        return column;
    }
    const QSize min(column.min.width() + cardSpacing + preview, std::max(column.min.height(), int(frameSide)));
    const QSize hint(column.hint.width() + cardSpacing + preview, std::max(column.hint.height(), int(frameSide)));
    footer_ = Box{min, hint.expandedTo(min)};
    return *footer_;
}

int ActionCardLayout::titleWidth(int headerWidth) const {
    int fixed = 0;
    if (content_.unreadDot) {
        fixed += cardSpacing + dotSide;
    }
    if (!content_.rankLetter.isEmpty()) {
        fixed += cardSpacing + rankSide;
    }
    // Clamped at 0 because labelSize reads a negative width as a request for the preferred size.
    return std::max(0, headerWidth - fixed);
}

int ActionCardLayout::headerHeight(int width) const {
    if (headerHeight_ && headerHeight_->first == width) {
        return headerHeight_->second;
    }
    int height = labelSize(titleMetrics_, content_.title, true, titleWidth(width)).height();
    if (content_.unreadDot) {
        height = std::max(height, dotSide);
    }
    if (!content_.rankLetter.isEmpty()) {
        height = std::max(height, rankSide);
    }
    headerHeight_ = {width, height};
    return height;
}

int ActionCardLayout::descriptionHeight(int width) const {
    return std::min(labelSize(metrics_, content_.description, true, width).height(), metrics_.lineSpacing() * 2 + 2);
}

QSize ActionCardLayout::minimumSizeHint() const {
    QList<Box> rows{header()};
    if (!content_.description.isEmpty()) {
        rows.append(description());
    }
    if (!content_.status.isEmpty()) {
        rows.append(status());
    }
    rows.append(footer());
    // Four rows have three gaps, 18 pixels in all. Header and footer are always present, so there
    // are at least two rows.
    QSize min(0, cardSpacing * int(rows.size() - 1));
    for (const Box& row : rows) {
        min = QSize(std::max(min.width(), row.min.width()), min.height() + row.min.height());
    }
    return min.grownBy(margins);
}

QSize ActionCardLayout::sizeHint() const {
    QList<Box> rows{header()};
    if (!content_.description.isEmpty()) {
        rows.append(description());
    }
    if (!content_.status.isEmpty()) {
        rows.append(status());
    }
    rows.append(footer());
    int width = 0;
    for (const Box& row : rows) {
        width = std::max({width, row.hint.width(), row.min.width()});
    }
    width += margins.left() + margins.right();
    // The height is worked out for the chosen width, because another row may make the card wider
    // than the title's own hint, and the title then wraps into fewer lines.
    return {width, heightForWidth(width)};
}

int ActionCardLayout::heightForWidth(int width) const {
    if (heightForWidth_ && heightForWidth_->first == width) {
        return heightForWidth_->second;
    }
    const int inner = width - margins.left() - margins.right();
    int height = headerHeight(inner);
    if (!content_.description.isEmpty()) {
        height += cardSpacing + descriptionHeight(inner);
    }
    if (!content_.status.isEmpty()) {
        height += cardSpacing + status().hint.height();
    }
    // With a header of 24, a status of 22 and a footer of 42 this comes to 24 + 6 + 22 + 6 + 42 =
    // 100, and the margins make it 124.
    height += cardSpacing + footer().hint.height();
    heightForWidth_ = {width, height + margins.top() + margins.bottom()};
    return heightForWidth_->second;
}

ActionCardGeometry ActionCardLayout::place(QSize size) const {
    ActionCardGeometry at;
    const int x = margins.left();
    const int inner = size.width() - margins.left() - margins.right();
    int y = margins.top();

    const int header = headerHeight(inner);
    const int title = titleWidth(inner);
    at.title = QRect(x, y, title, std::min(header, labelSize(titleMetrics_, content_.title, true, title).height()));
    // On a card 300 wide with dot and rank chip the title takes 226, so the dot starts at 246 and
    // the rank chip at 262, ending at the right margin, 286.
    int side = x + title + cardSpacing;
    if (content_.unreadDot) {
        at.dot = QRect(side, y, dotSide, dotSide);
        side += dotSide + cardSpacing;
    }
    if (!content_.rankLetter.isEmpty()) {
        at.rank = QRect(side, y, rankSide, rankSide);
    }
    y += header + cardSpacing;
    if (!content_.description.isEmpty()) {
        at.description = QRect(x, y, inner, descriptionHeight(inner));
        y += at.description.height() + cardSpacing;
    }
    if (!content_.status.isEmpty()) {
        const QSize badge = status().hint;
        at.status = QRect(x, y, std::min(inner, badge.width()), badge.height());
        y += badge.height() + cardSpacing;
    }

    // The footer sits at the bottom; the rows above keep their heights.
    const int footerHeight = footer().hint.height();
    // At the height from heightForWidth both values are equal. On a shorter card y wins, so the
    // footer runs past the bottom instead of covering the rows above.
    const int top = std::max(y, size.height() - margins.bottom() - footerHeight);
    const int preview = previewWidth();
    const int column = preview > 0 ? inner - cardSpacing - preview : inner;
    int timeTop = top;
    if (!content_.chips.isEmpty()) {
        at.chips = QRect(x, top, column, chipHeight());
        timeTop = top + chipHeight() + footerSpacing;
    }
    at.time = QRect(x, timeTop, column, top + footerHeight - timeTop);
    if (preview > 0) {
        // Aligned to the footer's bottom, since the column may be taller than a frame. At width
        // 300 with three frames the column is 132 wide and the frames start at 152, 198 and 244.
        at.preview = QRect(x + column + cardSpacing, top + footerHeight - frameSide, preview, frameSide);
        for (int i = 0; i < content_.frames; ++i) {
            at.frames.append(QRect(at.preview.x() + i * (frameSide + 4), at.preview.y(), frameSide, frameSide));
        }
    }
    return at;
}

}  // namespace verdane
