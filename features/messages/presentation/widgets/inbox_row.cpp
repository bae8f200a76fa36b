/*
 * Measures and paints inbox rows without building a widget for each. Both height() and paint() go
 * through row(), which returns a prepared layout with shaped texts, or makes and stores one when
 * the item, width, day or font has changed. Layouts are prepared at the origin, and paint() shifts
 * them to the row's place, so scrolling needs no new layout. Colours are not part of a prepared
 * row: they are read from the theme at each paint.
 */
#include "features/messages/presentation/widgets/inbox_row.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_theme.h"
#include "features/messages/presentation/widgets/message_icons.h"

#include <QFontMetrics>
#include <QDate>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>

namespace verdane {
namespace {

constexpr int kMaximumWidth = 850;
constexpr int kSide = 16;
constexpr int kTop = 10;
constexpr int kSpacing = 6;
constexpr int kTile = 48;
constexpr int kIcon = 24;
constexpr int kDividerIndent = 64;  // the divider's margin and its style's margin, both
constexpr int kDividerHeight = 3;
const QColor kNoticeColor(0x68, 0x89, 0xAD);

// Measuring, shaping and painting the title all take their font from here, since a different
// weight would change its width and break the fit.
QFont titleFont(const QWidget* list, bool unread) {
    QFont font = list->font();
    font.setWeight(unread ? QFont::DemiBold : QFont::Medium);
    return font;
}

// The subtitle's first two lines at `width`.
int subtitleHeight(const QFontMetrics& metrics, int width, const QString& text) {
    // The box is about a million pixels high so that it does not limit the wrapped text; the width
    // is at least 1 because a narrow row can leave nothing.
    const int wrapped =
        metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
    // With a line spacing of 17 the cap is 36, so text wrapping to 51 pixels gets 36.
    return std::min(wrapped, 2 * metrics.lineSpacing() + 2);
}

}  // namespace

// Only the left, top and width of rect count; the height is a result. All rectangles are in the
// coordinates of rect.
InboxRowLayout inboxRowLayout(const QWidget* list, const MessageInboxItem& item, const InboxRowTexts& texts,
                              const QRect& rect) {
    InboxRowLayout layout;
    const int width = std::min(rect.width(), kMaximumWidth);
    // Wider lists centre the row: at 1000 pixels it is 850 wide and starts 75 in. Its height is
    // filled in at the end.
    layout.row = QRect(rect.left() + (rect.width() - width) / 2, rect.top(), width, 0);
    const QFontMetrics body(list->font());
    const QFontMetrics title(titleFont(list, item.unread));
    const int left = layout.row.left() + kSide;
    const int inner = std::max(0, width - 2 * kSide);
    const int top = rect.top() + kTop;
    layout.tile = QRect(left, top, kTile, kTile);
    layout.icon = QRect(left + (kTile - kIcon) / 2, top + (kTile - kIcon) / 2, kIcon, kIcon);
    if (item.unread) {
        // 17 is the icon's 24 less the dot's 7, which puts the dot in the icon's top right corner.
        layout.unreadDot = QRect(layout.icon.left() + 17, layout.icon.top(), 7, 7);
    }
    const int textLeft = left + kTile + kSpacing;
    const int textWidth = std::max(1, inner - kTile - kSpacing);
    const int timeWidth = body.horizontalAdvance(texts.time);
    const int lineHeight = std::max(title.height(), body.height());
    const int wrapped = subtitleHeight(body, textWidth, texts.subtitle);
    // Texts shorter than the tile share the rest between the title line and the subtitle.
    const int line = std::max(kTile, lineHeight + kSpacing + wrapped);
    // For example, a line height of 20 and a subtitle of 17 need 43 with the gap, so 5 are left of
    // the tile's 48: the title box gets 22 and the subtitle box 20, and 22 + 6 + 20 is 48 again.
    // Taking rest - rest / 2 for the second share keeps the odd pixel.
    const int rest = line - (lineHeight + kSpacing + wrapped);
    const int titleHeight = lineHeight + rest / 2;
    layout.time = QRect(textLeft + textWidth - timeWidth, top, timeWidth, titleHeight);
    // The title keeps at least 40 pixels, however narrow the row.
    layout.title = QRect(textLeft, top, std::max(40, textWidth - timeWidth - kSpacing), titleHeight);
    layout.subtitle = QRect(textLeft, top + titleHeight + kSpacing, textWidth, wrapped + rest - rest / 2);
    // Ends level with the text's right edge: in a row 400 wide it runs from 144 to 384. Below 128
    // pixels of inner width it is empty.
    layout.divider = QRect(left + 2 * kDividerIndent, top + line + kSpacing, std::max(0, inner - 2 * kDividerIndent),
                           kDividerHeight);
    // QRect::bottom() is the last pixel inside, hence the + 1. A line of 48 gives a row height of
    // 67.
    layout.height = layout.divider.bottom() + 1 - rect.top();
    layout.row.setHeight(layout.height);
    return layout;
}

// Keeps the day's bounds in milliseconds, so that most lookups cost two comparisons and no
// calendar work. The end is the start of the next local day, not 24 hours on, which holds on days
// when the clocks change; a clock set back before the start also renews the bounds.
qint64 InboxRowPainter::today() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < dayStartsAt_ || now >= dayEndsAt_) {
        const QDate date = QDate::currentDate();
        day_ = date.toJulianDay();
        dayStartsAt_ = date.startOfDay().toMSecsSinceEpoch();
        dayEndsAt_ = date.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    return day_;
}

const InboxRowPainter::Row& InboxRowPainter::row(const QWidget* list, const MessageInboxItem& item, int width) {
    const QFont& font = list->font();
    // The day counts: the time reads differently from one day to the next.
    const qint64 day = today();
    // There is one prepared row per item id, and every input must still match; a row made for
    // another width is replaced, not kept beside the new one.
    if (Row* kept = rows_.object(item.id);
        kept && kept->width == width && kept->day == day && kept->font == font && same_(kept->item, item)) {
        return *kept;
    }
    const InboxRowTexts texts = texts_(item);
    auto* made = new Row{.item = item,
                         .width = width,
                         .day = day,
                         .font = font,
                         .layout = inboxRowLayout(list, item, texts, QRect(0, 0, width, 0))};
    // A negative width means one unwrapped line. Plain text is set explicitly because QStaticText
    // otherwise guesses, and a message that looks like markup would be rendered as such.
    const auto shaped = [](const QString& text, int textWidth, const QFont& with) {
        QStaticText staticText(text);
        staticText.setTextFormat(Qt::PlainText);
        if (textWidth >= 0) {
            staticText.setTextWidth(textWidth);
        }
        staticText.prepare(QTransform(), with);
        return staticText;
    };
    const QFont title = titleFont(list, item.unread);
    // Shortened before shaping, with the title's own font, so the ellipsis falls inside the box
    // beside the time.
    made->title = shaped(QFontMetrics(title).elidedText(texts.title, Qt::ElideRight, made->layout.title.width()), -1,
                         title);
    made->time = shaped(texts.time, -1, font);
    made->subtitle = shaped(texts.subtitle, made->layout.subtitle.width(), font);
    rows_.insert(item.id, made);
    return *made;
}

// One pixmap per colour and pixel ratio serves all rows that share them. At a ratio of 1.5 it has
// 72 by 72 real pixels and still draws as 48 by 48.
const QPixmap& InboxRowPainter::tile(const QColor& tint, qreal pixelRatio) {
    const std::pair<QRgb, qreal> key{tint.rgba(), pixelRatio};
    auto kept = tiles_.find(key);
    if (kept == tiles_.end()) {
        QPixmap made(QSize(kTile, kTile) * pixelRatio);
        made.setDevicePixelRatio(pixelRatio);
        made.fill(Qt::transparent);
        QPainter painter(&made);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(0, 0, kTile, kTile), 15, 15);
        // Ended before the pixmap is copied into tiles_, so that no painter is active on it then.
        painter.end();
        kept = tiles_.insert(key, made);
    }
    return *kept;
}

int InboxRowPainter::height(const QWidget* list, const MessageInboxItem& item, int width) {
    return row(list, item, width).layout.height;
}

void InboxRowPainter::paint(QPainter& painter, const MessageInboxItem& item, const PagedListRowState& state) {
    const QWidget* list = state.list;
    const auto theme = AppTheme::of(list);
    // The width must be the one height() was asked with for the prepared row to be found again.
    const Row& kept = row(list, item, state.rect.width());
    const QPoint origin = state.rect.topLeft();
    const InboxRowLayout& layout = kept.layout;
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor iconColor = item.isThread() ? theme->scheme.primary : kNoticeColor;
    QColor tint = iconColor;
    tint.setAlphaF(0.12);
    painter.drawPixmap(layout.tile.topLeft() + origin, tile(tint, painter.device()->devicePixelRatioF()));
    // Without this the dot below would get an outline in whatever pen was set before.
    painter.setPen(Qt::NoPen);
    paintVerdaneIcon(painter, QRectF(layout.icon.translated(origin)),
                     VerdaneIcon{item.isThread() ? messageIcons::chatBubble : messageIcons::mail}, kIcon, iconColor);
    if (layout.unreadDot) {
        painter.setBrush(theme->scheme.error);
        painter.drawEllipse(QRectF(layout.unreadDot->translated(origin)));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Single lines sit in the middle of their boxes, as the labels placed them.
    const auto centred = [&](const QRect& box, const QStaticText& text) {
        const QRect at = box.translated(origin);
        // A text 17 high in a box of 22 starts 2.5 pixels down.
        return QPointF(at.left(), at.top() + (at.height() - text.size().height()) / 2);
    };
    painter.setPen(theme->scheme.onSurface);
    // The painter needs the very font the text was prepared with; QStaticText works out its layout
    // again when they differ.
    painter.setFont(titleFont(list, item.unread));
    painter.drawStaticText(centred(layout.title, kept.title), kept.title);
    painter.setFont(list->font());
    painter.drawStaticText(centred(layout.subtitle, kept.subtitle), kept.subtitle);
    painter.setPen(theme->scheme.onSurfaceVariant);
    painter.drawStaticText(centred(layout.time, kept.time), kept.time);
    // The divider's one-pixel line, filled as a rectangle: the same pixels as
    // drawing it, without stroking it a pixel at a time.
    const QRect divider = layout.divider.translated(origin);
    // Of the divider's three pixel rows this is the second; the other two stay blank as spacing.
    const int middle = divider.top() + divider.height() / 2;
    painter.fillRect(QRect(divider.left(), middle, divider.width(), 1), theme->scheme.outlineVariant);
}

}  // namespace verdane
