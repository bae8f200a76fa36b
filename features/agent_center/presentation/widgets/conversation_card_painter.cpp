#include "features/agent_center/presentation/widgets/conversation_card_painter.h"

#include "core/theme/app_color_scheme.h"
#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
namespace {

constexpr int kIconSize = 24;

QRect placeIn(const QWidget* part, const QWidget* card) { return QRect(part->mapTo(card, QPoint(0, 0)), part->size()); }

// Drops what a layout and the layouts inside it keep of their items' sizes, as
// activating a shown widget's layout does.
void invalidateAll(QLayout* layout) {
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* inner = layout->itemAt(i)->layout()) {
            invalidateAll(inner);
        }
    }
}

}  // namespace

bool sameConversationSummary(const AiConversationSummary& a, const AiConversationSummary& b) {
    return a.conversationId == b.conversationId && a.agentCode == b.agentCode && a.title == b.title &&
           a.status == b.status && a.generationInProgress == b.generationInProgress && a.updatedAt == b.updatedAt &&
           a.inspirationId == b.inspirationId;
}

// The hidden card is built as the tab built each card: icon, the texts beside
// it, the menu button, in a tappable tile.
ConversationCardPainter::ConversationCardPainter(QWidget* context, Texts texts, Icon icon)
    : texts_(std::move(texts)), icon_(std::move(icon)) {
    content_ = new QWidget(context);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    iconView_ = new AiAgentIcon({}, kIconSize, std::nullopt, content_);
    row->addWidget(iconView_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    title_ = agentLabel(QString(), AppTextStyle::titleSmall, content_);
    title_->setWordWrap(false);
    column->addWidget(title_);
    subtitle_ = agentLabel(QString(), AppTextStyle::bodySmall, content_, true);
    column->addWidget(subtitle_);
    row->addLayout(column, 1);
    // One entry keeps the button enabled, as every card's is; the card's own entries open from the tab.
    menuButton_ = new AppAdaptivePopupMenuButton(
        QList<AppAdaptivePopupMenuItem>{appMenuItem(QStringLiteral("menu"), QString(), VerdaneIcon{agentGlyph::edit})},
        content_);
    row->addWidget(menuButton_, 0, Qt::AlignTop);
    card_ = static_cast<AppAdaptiveSelectorTile*>(agentTappableCard(content_, {}, context));
    card_->hide();
    card_->ensurePolished();
}

ConversationCardPainter::~ConversationCardPainter() { delete card_.data(); }

// Cards of one size and look have one outline: it is drawn once into a picture of the card.
const QPixmap& ConversationCardPainter::tile(QSize size, const QColor& highlight, const QPainter& on) {
    const AppAdaptiveShapeLook look = card_->look();
    const qreal ratio = on.device() ? on.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2@%3:%4:%5:%6:%7:%8:%9")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(look.fill.rgba())
                            .arg(look.borderColor.rgba())
                            .arg(look.borderWidth)
                            .arg(look.radius)
                            .arg(look.superellipse)
                            .arg(highlight.rgba());
    if (const QPixmap* kept = tiles_.object(key)) {
        return *kept;
    }
    auto* made = new QPixmap(size * ratio);
    made->setDevicePixelRatio(ratio);
    made->fill(Qt::transparent);
    QPainter painter(made);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = std::max(0.5, look.borderWidth / 2);
    const QPainterPath shape = appCornerShape(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(inset, inset, -inset, -inset),
                                              AppCornerRadii::all(look.radius), look.superellipse);
    if (look.fill.alpha() > 0) {
        painter.fillPath(shape, look.fill);
    }
    if (highlight.alpha() > 0) {
        painter.fillPath(shape, highlight);
    }
    if (look.borderWidth > 0 && look.borderColor.alpha() > 0) {
        painter.setPen(QPen(look.borderColor, look.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    painter.end();
    tiles_.insert(key, made);
    return *made;
}

ConversationCardLayout ConversationCardPainter::laidOut(const ConversationCardTexts& texts, int width) {
    title_->setText(texts.title);
    subtitle_->setText(texts.subtitle);
    invalidateAll(card_->layout());
    invalidateAll(content_->layout());
    // As the list measures a row's view, then as the layouts place the parts at that size.
    const int height = std::max(card_->heightForWidth(width), card_->minimumHeight());
    card_->setGeometry(0, 0, width, height);
    card_->layout()->setGeometry(card_->rect());
    content_->layout()->setGeometry(content_->rect());
    return {.card = card_->rect(),
            .icon = placeIn(iconView_, card_),
            .title = placeIn(title_, card_),
            .subtitle = placeIn(subtitle_, card_),
            .menu = placeIn(menuButton_, card_)};
}

const ConversationCardPainter::Row& ConversationCardPainter::row(const AiConversationSummary& summary, int width) {
    // The day is in the key: the time reads differently from one day to the next.
    const QString key = QStringLiteral("%1:%2:%3:%4:%5")
                            .arg(summary.conversationId)
                            .arg(width)
                            .arg(QDate::currentDate().toJulianDay())
                            .arg(title_->font().key(), subtitle_->font().key());
    if (Row* kept = rows_.object(key); kept && sameConversationSummary(kept->summary, summary)) {
        return *kept;
    }
    auto* made = new Row{.summary = summary, .texts = texts_(summary), .layout = {}};
    made->layout = laidOut(made->texts, width);
    rows_.insert(key, made);
    return *made;
}

int ConversationCardPainter::height(const AiConversationSummary& summary, int width) {
    return card_ ? row(summary, width).layout.card.height() : 0;
}

ConversationCardLayout ConversationCardPainter::layout(const AiConversationSummary& summary, int width) {
    return row(summary, width).layout;
}

QString ConversationCardPainter::spoken(const AiConversationSummary& summary) const {
    const ConversationCardTexts texts = texts_(summary);
    QStringList spoken{texts.title};
    spoken.append(texts.subtitle.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    return spoken.join(QStringLiteral(", "));
}

PagedListRowTarget ConversationCardPainter::menu(const AiConversationSummary& summary, const QRect& row) {
    return {.id = menuTarget,
            .rect = this->row(summary, row.width()).layout.menu.translated(row.topLeft()),
            .toolTip = menuButton_->toolTip(),
            .enabled = true,
            .menu = true};
}

void ConversationCardPainter::paint(QPainter& painter, const AiConversationSummary& summary,
                                    const PagedListRowState& state) {
    if (!card_) {
        return;  // the page is being torn down
    }
    const Row& kept = row(summary, state.rect.width());
    const ConversationCardLayout& layout = kept.layout;
    const QPoint origin = state.rect.topLeft();
    const auto theme = AppTheme::of(state.list);
    painter.setRenderHint(QPainter::Antialiasing);

    // The tile as it paints itself; the press shows as the held tint, without the spreading circle.
    const QColor highlight =
        theme->overlayFor({.pressed = state.pressed, .focused = state.current, .hovered = state.hovered});
    painter.drawPixmap(layout.card.topLeft() + origin, tile(layout.card.size(), highlight, painter));
    const QRect icon = layout.icon.translated(origin);
    if (summary.generationInProgress) {
        if (clock_.isNull() || clockColor_ != theme->scheme.primary) {
            clockColor_ = theme->scheme.primary;
            clock_ = verdaneGlyphIcon(agentGlyph::schedule, clockColor_, kIconSize).pixmap(kIconSize, kIconSize);
        }
        painter.drawPixmap(icon.topLeft(), clock_);
    } else {
        // What the icon's own painter starts with: its palette's text colour.
        const QColor text = iconView_->palette().color(QPalette::WindowText);
        painter.setPen(text);
        paintAiAgentIcon(painter, QRectF(icon), icon_(summary.agentCode), kIconSize, text, iconView_->font());
    }

    const QRect menu = layout.menu.translated(origin);
    if (state.pressedTarget == menuTarget || state.hoveredTarget == menuTarget) {
        // The icon button's hover and press backgrounds of the theme.
        const double radius = theme->radii.iconButton;
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(theme->scheme.primary, state.pressedTarget == menuTarget ? 0.12 : 0.06));
        painter.drawRoundedRect(QRectF(menu), radius, radius);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The labels' and the button's own text drawing: aligned in their boxes, in their fonts and colours.
    painter.setFont(title_->font());
    painter.setPen(title_->palette().color(QPalette::WindowText));
    painter.drawText(layout.title.translated(origin), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight,
                     kept.texts.title);
    painter.setFont(subtitle_->font());
    painter.setPen(subtitle_->palette().color(QPalette::WindowText));
    painter.drawText(layout.subtitle.translated(origin),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextForceLeftToRight, kept.texts.subtitle);
    // The menu button's glyph in its own rule's colour (the hidden button's palette may still hold an older theme's).
    painter.setFont(menuButton_->font());
    painter.setPen(theme->scheme.onSurfaceVariant);
    painter.drawText(menu, Qt::AlignCenter, menuButton_->text());
}

}  // namespace verdane
