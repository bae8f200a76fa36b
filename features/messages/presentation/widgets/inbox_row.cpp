#include "features/messages/presentation/widgets/inbox_row.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_theme.h"
#include "features/messages/presentation/widgets/message_icons.h"

#include <QFontMetrics>
#include <QPainter>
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

QFont titleFont(const QWidget* list, bool unread) {
    QFont font = list->font();
    font.setWeight(unread ? QFont::DemiBold : QFont::Medium);
    return font;
}

// The subtitle's first two lines at `width`.
int subtitleHeight(const QFontMetrics& metrics, int width, const QString& text) {
    const int wrapped =
        metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, text).height();
    return std::min(wrapped, 2 * metrics.lineSpacing() + 2);
}

}  // namespace

InboxRowLayout inboxRowLayout(const QWidget* list, const MessageInboxItem& item, const InboxRowTexts& texts,
                              const QRect& rect) {
    InboxRowLayout layout;
    const int width = std::min(rect.width(), kMaximumWidth);
    layout.row = QRect(rect.left() + (rect.width() - width) / 2, rect.top(), width, 0);
    const QFontMetrics body(list->font());
    const QFontMetrics title(titleFont(list, item.unread));
    const int left = layout.row.left() + kSide;
    const int inner = std::max(0, width - 2 * kSide);
    const int top = rect.top() + kTop;
    layout.tile = QRect(left, top, kTile, kTile);
    layout.icon = QRect(left + (kTile - kIcon) / 2, top + (kTile - kIcon) / 2, kIcon, kIcon);
    if (item.unread) {
        layout.unreadDot = QRect(layout.icon.left() + 17, layout.icon.top(), 7, 7);
    }
    const int textLeft = left + kTile + kSpacing;
    const int textWidth = std::max(1, inner - kTile - kSpacing);
    const int timeWidth = body.horizontalAdvance(texts.time);
    const int lineHeight = std::max(title.height(), body.height());
    const int wrapped = subtitleHeight(body, textWidth, texts.subtitle);
    // Texts shorter than the tile share the rest between the title line and the subtitle.
    const int line = std::max(kTile, lineHeight + kSpacing + wrapped);
    const int rest = line - (lineHeight + kSpacing + wrapped);
    const int titleHeight = lineHeight + rest / 2;
    layout.time = QRect(textLeft + textWidth - timeWidth, top, timeWidth, titleHeight);
    layout.title = QRect(textLeft, top, std::max(40, textWidth - timeWidth - kSpacing), titleHeight);
    layout.subtitle = QRect(textLeft, top + titleHeight + kSpacing, textWidth, wrapped + rest - rest / 2);
    layout.divider = QRect(left + 2 * kDividerIndent, top + line + kSpacing, std::max(0, inner - 2 * kDividerIndent),
                           kDividerHeight);
    layout.height = layout.divider.bottom() + 1 - rect.top();
    layout.row.setHeight(layout.height);
    return layout;
}

void paintInboxRow(QPainter& painter, const MessageInboxItem& item, const InboxRowTexts& texts,
                   const PagedListRowState& row) {
    const QWidget* list = row.list;
    const auto theme = AppTheme::of(list);
    const InboxRowLayout layout = inboxRowLayout(list, item, texts, row.rect);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor iconColor = item.isThread() ? theme->scheme.primary : kNoticeColor;
    QColor tint = iconColor;
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(layout.tile), 15, 15);
    paintVerdaneIcon(painter, QRectF(layout.icon), VerdaneIcon{item.isThread() ? messageIcons::chatBubble : messageIcons::mail},
                     kIcon, iconColor);
    if (layout.unreadDot) {
        painter.setBrush(theme->scheme.error);
        painter.drawEllipse(QRectF(*layout.unreadDot));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(theme->scheme.onSurface);
    painter.setFont(titleFont(list, item.unread));
    const QFontMetrics title(painter.font());
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                     title.elidedText(texts.title, Qt::ElideRight, layout.title.width()));
    painter.setFont(list->font());
    painter.drawText(layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, texts.subtitle);
    painter.setPen(theme->scheme.onSurfaceVariant);
    painter.drawText(layout.time, Qt::AlignLeft | Qt::AlignVCenter, texts.time);
    painter.setPen(theme->scheme.outlineVariant);
    const int middle = layout.divider.top() + layout.divider.height() / 2;
    painter.drawLine(layout.divider.left(), middle, layout.divider.right(), middle);
}

}  // namespace verdane
