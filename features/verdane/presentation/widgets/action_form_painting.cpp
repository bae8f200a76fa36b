/*
 * Works out colours and font sizes for the action views; the text painter measures through the
 * fitting helper and leaves the painter's state as it found it.
 */
#include "features/verdane/presentation/widgets/action_form_painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace verdane {

// Replaces the alpha the colour came with; a strength outside 0..1 is clamped first.
QColor actionTint(const QColor& color, double strength) {
    QColor tint = color;
    tint.setAlphaF(float(std::clamp(strength, 0.0, 1.0)));
    return tint;
}

QFont actionFittedFont(const QFont& font, const QString& text, double width) {
    QFont fitted = font;
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0 || width <= 0) {
        return fitted;
    }
    // Text 200 wide in a box of 100 gives 0.5, so 12 pt becomes 6 pt. A font set in pixels reports
    // a point size of -1 and takes the other branch.
    const double ratio = width / natural;
    if (font.pointSizeF() > 0) {
        fitted.setPointSizeF(std::max(1.0, font.pointSizeF() * ratio));
    } else {
        fitted.setPixelSize(std::max(1, int(font.pixelSize() * ratio)));
    }
    return fitted;
}

void actionPaintFittedText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                           const QColor& color, Qt::Alignment alignment) {
    painter.save();
    painter.setFont(actionFittedFont(font, text, box.width()));
    painter.setPen(color);
    painter.drawText(box, int(alignment) | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace verdane
