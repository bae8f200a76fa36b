/*
 * Draws a small rounded label whose colours and corners follow the theme above it. look() works
 * out padding, corner and colours afresh on each call; sync() passes on what the layout and the
 * inner label need, and paintEvent() asks again for the fill and border. Since the theme is looked
 * up from the widget, sync() runs at construction and again when the chip is shown, gets another
 * parent or the scope changes.
 */
#include "core/widgets/app_association_chip.h"

#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {

AppColorSwatch AppColorSwatch::green() {
    return {QColor::fromRgba(0xFF4CAF50), QColor::fromRgba(0xFFA5D6A7), QColor::fromRgba(0xFF388E3C)};
}

AppColorSwatch AppColorSwatch::blue() {
    return {QColor::fromRgba(0xFF2196F3), QColor::fromRgba(0xFF90CAF9), QColor::fromRgba(0xFF1976D2)};
}

QFont AppAssociationChip::labelStyle(const QWidget* widget, bool dense) {
    // Starting from the widget's font keeps its family; only size and weight are replaced.
    QFont font = widget ? widget->font() : QFont();
    font.setPixelSize(dense ? 11 : 12);
    font.setWeight(QFont::Medium);
    return font;
}

AppAssociationChip::AppAssociationChip(QString label, AppColorSwatch palette, bool dense, std::optional<int> maxWidth,
                                       QWidget* parent)
    : QWidget(parent), text_(std::move(label)), palette_(palette), dense_(dense), maxWidth_(maxWidth),
      label_(new QLabel) {
    setObjectName(QStringLiteral("app-association-chip"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    // Without a maximum width the full text may wrap. With one it stays on a single line and is
    // cut, so the tooltip carries the whole text.
    label_->setWordWrap(!maxWidth_);
    if (maxWidth_) {
        setMaximumWidth(*maxWidth_);
        setToolTip(text_);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    sync();
}

AppAssociationChip::Look AppAssociationChip::look() const {
    Look look;
    look.padding = dense_ ? QMargins(8, 3, 8, 3) : QMargins(10, 4, 10, 4);
    const auto theme = AppTheme::of(this);
    const AppColorScheme& s = theme->scheme;
    // This family ignores the chip's palette. Each container colour falls back to its plain
    // secondary one when it is not set.
    if (AppThemeVisuals::of(this).family == AppThemeFamily::liquidGlass) {
        look.superellipse = true;
        look.radius = 14;
        look.label = s.onSecondaryContainer.isValid() ? s.onSecondaryContainer : s.onSecondary;
        look.fill = withAlpha(s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary, 0.34);
        // Zero alpha makes paintEvent() skip the outline.
        look.border = QColor(0, 0, 0, 0);
        return look;
    }
    look.radius = 12;
    look.label = s.dark ? palette_.shade200 : palette_.shade700;
    look.fill = withAlpha(palette_.base, 0.15);
    look.border = withAlpha(palette_.base, 0.80);
    return look;
}

QString AppAssociationChip::shownText() const {
    if (!maxWidth_) return text_;
    const Look l = look();
    // A dense chip of at most 120 pixels leaves 120 - 8 - 8 = 104 for the text. A width below the
    // padding would go negative, hence the floor of 0 below.
    const int room = *maxWidth_ - l.padding.left() - l.padding.right();
    return QFontMetrics(labelStyle(this, dense_)).elidedText(text_, Qt::ElideRight, std::max(0, room));
}

void AppAssociationChip::sync() {
    const Look l = look();
    layout()->setContentsMargins(l.padding);
    label_->setFont(labelStyle(this, dense_));
    setAppLabelColor(label_, l.label);
    label_->setText(shownText());
}

bool AppAssociationChip::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
        event->type() == AppScopeChangedEvent::eventType()) {
        sync();
    }
    return QWidget::event(event);
}

void AppAssociationChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    // The one-pixel pen is centred on the path. Insetting by half a pixel keeps the stroke inside
    // the widget: at width 100 the path runs from 0.5 to 99.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = appCornerShape(box, AppCornerRadii::all(l.radius), l.superellipse);
    p.fillPath(shape, l.fill);
    if (l.border.alpha() > 0) {
        p.setPen(QPen(l.border, 1));
        p.drawPath(shape);
    }
}

}  // namespace verdane
