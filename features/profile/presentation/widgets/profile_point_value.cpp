/*
 * Draws a single line of text in a font that is reduced to the available width, while the widget's
 * own font and height stay at the full style size. Painting asks fittedFont() for the reduced copy
 * each time, so a resize needs no stored state. The height follows font changes only.
 */
#include "features/profile/presentation/widgets/profile_point_value.h"

#include "core/theme/app_typography.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {

ProfilePointValue::ProfilePointValue(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    // The slot's width decides; the text shrinks to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The ignored horizontal policy and this minimum let a layout make the label narrower than its
    // text.
    setMinimumWidth(1);
    setAppTextStyle(this, AppTextStyle::titleLarge, AppTextStyleChange{.weight = 700});
    fitHeight();
}

// Scales by room / text width: a 24 px font whose text is 120 wide in a room of 90 becomes 18 px.
// Rounding down keeps the result from exceeding the computed size, and the floor of 1 keeps the
// size valid. Empty text or no room returns the font unchanged, which also avoids a division by
// zero.
QFont ProfilePointValue::fittedFont() const {
    QFont fitted = font();
    const double wide = QFontMetricsF(fitted).horizontalAdvance(text());
    const double room = contentsRect().width();
    if (wide <= room || wide <= 0 || room <= 0) {
        return fitted;
    }
    const double scale = room / wide;
    if (fitted.pixelSize() > 0) {
        fitted.setPixelSize(std::max(1, int(std::floor(fitted.pixelSize() * scale))));
    } else {
        fitted.setPointSizeF(std::max(1.0, fitted.pointSizeF() * scale));
    }
    return fitted;
}

void ProfilePointValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The reduced font goes to the painter only; setting it on the widget would raise a FontChange
    // and shrink the height too.
    painter.setFont(fittedFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void ProfilePointValue::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitHeight();
    }
}

// The style's scaled font size times its line height, plus 4.
void ProfilePointValue::fitHeight() {
    const AppTextStyleMetrics metrics = appTextStyleMetrics(AppTextStyle::titleLarge);
    // Only the ratio comes from the style, while the size comes from the current font: 20 px at a
    // factor of 1.2 gives 24 + 4 = 28.
    const double lineFactor = metrics.size > 0 ? metrics.lineHeight / metrics.size : 1.2;
    const QFont shown = font();
    const double size = shown.pixelSize() > 0 ? shown.pixelSize() : shown.pointSizeF() * 96.0 / 72.0;
    setFixedHeight(int(std::ceil(size * lineFactor + 4)));
}

// The returned slot has no parent, so the caller must place it in a layout or give it one; the
// value belongs to the slot.
QWidget* profilePointValueSlot(const QString& label, const QString& value) {
    auto* slot = new QWidget;
    slot->setObjectName(QStringLiteral("profile-point-value-slot-") + label);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* shown = new ProfilePointValue(value);
    shown->setObjectName(QStringLiteral("profile-point-value-") + label);
    layout->addWidget(shown);
    return slot;
}

}  // namespace verdane
