#pragma once
// Painting helpers the action views share: one line of text shrunk to fit its
// box, and the light tint of a colour used for selected fills and badges.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace verdane {

// A light tint of `color` (its alpha scaled to `strength`, 0..1).
QColor actionTint(const QColor& color, double strength = 0.12);
// `font` at a size at which `text` fits `width` on one line (never larger than given).
QFont actionFittedFont(const QFont& font, const QString& text, double width);
void actionPaintFittedText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                           const QColor& color, Qt::Alignment alignment = Qt::AlignCenter);

}  // namespace verdane
