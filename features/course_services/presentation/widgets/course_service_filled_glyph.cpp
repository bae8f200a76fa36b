/*
 * Turns an outlined glyph into a solid icon by converting its text to a path and filling only the
 * largest contour, so inner contours leave no holes.
 */
#include "features/course_services/presentation/widgets/course_service_filled_glyph.h"

#include "core/icons/verdane_icons.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace verdane {

QIcon courseServiceFilledGlyphIcon(char32_t codePoint, const QColor& color, int size) {
    const VerdaneIcon icon{codePoint};
    const QFont font = verdaneIconFont(icon, size);
    QPainterPath glyph;
    glyph.addText(QPointF(0, 0), font, icon.text());
    // The outer contour is the one that encloses the most.
    const QList<QPolygonF> contours = glyph.toSubpathPolygons();
    // Size is judged by bounding box: 20 by 20 gives 400 and beats 16 by 16 with 256. A glyph
    // without contours yields end(), and the icon stays transparent.
    const auto outer = std::max_element(contours.begin(), contours.end(), [](const QPolygonF& a, const QPolygonF& b) {
        const QRectF ra = a.boundingRect();
        const QRectF rb = b.boundingRect();
        return ra.width() * ra.height() < rb.width() * rb.height();
    });
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // With size 24 and ratio 2 the pixmap has 48 by 48 pixels, yet painting still uses 24 by 24
    // units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (outer != contours.end()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Placed where the outlined glyph sits when drawn centred in the box.
        const QFontMetricsF metrics(font);
        // The path was laid out with its baseline at the origin, hence the shift.
        const qreal left = (size - metrics.horizontalAdvance(icon.text())) / 2;
        const qreal baseline = (size - metrics.height()) / 2 + metrics.ascent();
        QPainterPath filled;
        filled.addPolygon(*outer);
        filled.closeSubpath();
        painter.fillPath(filled.translated(left, baseline), color);
    }
    return QIcon(pixmap);
}

}  // namespace verdane
