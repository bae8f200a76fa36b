/*
 * Paints a card's colour layers into one rounded shape, either whole or at the rim only, or as a
 * plain rectangle for the inside. The whole and rim paints go through the same layer routine and
 * differ just in the clips they set, so their pixels agree. actionCardInside and actionCardRim
 * describe the split for callers and share one corner size.
 */
#include "features/verdane/presentation/widgets/action_card_surface.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>

namespace verdane {
namespace {

constexpr int kSurfaceBandRows = 16;

// The rounded shape of a card of `size`, made once per size.
const QPainterPath& surfaceShape(QSize size) {
    static QHash<quint64, QPainterPath> known;
    const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
    if (const auto found = known.constFind(key); found != known.cend()) {
        return *found;
    }
    // Emptied before the insert, so the returned reference stays valid. It points into the table
    // and holds only until a later call adds a size.
    if (known.size() > 64) {
        known.clear();
    }
    QPainterPath shape;
    // Half a pixel of inset centres the border, 1 wide, on the outermost pixels, so the stroke
    // stays inside the card.
    shape.addRoundedRect(QRectF(QPointF(), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    return *known.insert(key, shape);
}

}  // namespace

bool ActionCardSurface::opaqueUnderneath() const { return (surface.isValid() ? surface : fill).alpha() == 255; }

QString ActionCardSurface::key() const {
    QString text;
    for (const QColor& color : {surface, fill, border, hover}) {
        text += (color.isValid() ? QString::number(color.rgba64(), 16) : QStringLiteral("-")) + QLatin1Char(',');
    }
    return text;
}

namespace {

// The surface's layers in the current clip: the surface under the card, its
// fill, its border and the hover tint.
void paintSurfaceLayers(QPainter& painter, const QPainterPath& shape, const ActionCardSurface& surface) {
    if (surface.surface.isValid()) {
        painter.fillPath(shape, surface.surface);
    }
    painter.fillPath(shape, surface.fill);
    painter.setPen(QPen(surface.border, 1));
    // drawPath also fills with the painter's brush, so callers must leave the brush unset.
    painter.drawPath(shape);
    if (surface.hover.isValid()) {
        painter.fillPath(shape, surface.hover);
    }
}

}  // namespace

void paintActionCardSurface(QPainter& painter, QSize size, const ActionCardSurface& surface) {
    const QPainterPath& shape = surfaceShape(size);
    for (int top = 0; top < size.height(); top += kSurfaceBandRows) {
        // Replaces whatever clip the painter had, and clipping is off at the end. Bands do not
        // overlap, so translucent layers land once on each pixel; the last may reach past the
        // card, where the shape has nothing to paint.
        painter.setClipRect(QRect(0, top, size.width(), kSurfaceBandRows));
        paintSurfaceLayers(painter, shape, surface);
    }
    painter.setClipping(false);
}

bool hasActionCardInside(QSize size) {
    return size.width() > 2 * actionCardRimCorner && size.height() > 2 * actionCardRimCorner;
}

QList<QRect> actionCardInside(QSize size) {
    const int w = size.width();
    const int h = size.height();
    constexpr int c = actionCardRimCorner;
    // A card of 100 by 60 gives (1, 17, 98, 26), (17, 1, 66, 16) and (17, 43, 66, 16), which leave
    // out the outer pixels and the corner squares.
    return {QRect(1, c, w - 2, h - 2 * c), QRect(c, 1, w - 2 * c, c - 1), QRect(c, h - c, w - 2 * c, c - 1)};
}

QList<QRect> actionCardRim(QSize size) {
    const int w = size.width();
    const int h = size.height();
    constexpr int c = actionCardRimCorner;
    return {QRect(0, 0, w, c), QRect(0, h - c, w, c), QRect(0, c, 1, h - 2 * c), QRect(w - 1, c, 1, h - 2 * c)};
}

void paintActionCardRim(QPainter& painter, QSize size, const ActionCardSurface& surface) {
    const int w = size.width();
    const int h = size.height();
    constexpr int c = actionCardRimCorner;
    // The top and bottom strips, then the side columns in bands that stay few spans each.
    QList<QRegion> clips{QRegion(0, 0, w, c), QRegion(0, h - c, w, c)};
    constexpr int sideBandRows = 3 * kSurfaceBandRows;
    // For a height of 200 the sides run from 17 to 183 in bands of 48, 48, 48 and 22 rows.
    for (int top = c; top < h - c; top += sideBandRows) {
        const int rows = std::min(sideBandRows, h - c - top);
        clips.append(QRegion(0, top, 1, rows) + QRegion(w - 1, top, 1, rows));
    }
    const QPainterPath& shape = surfaceShape(size);
    for (const QRegion& clip : clips) {
        painter.setClipRegion(clip);
        paintSurfaceLayers(painter, shape, surface);
    }
    painter.setClipping(false);
}

void paintActionCardInsideFill(QPainter& painter, QSize size, const ActionCardSurface& surface) {
    // The border is left out because its stroke lies in the rim. Corners are filled square, so the
    // result matches the whole paint only inside the rim.
    const QRect all(QPoint(), size);
    for (const QColor& color : {surface.surface, surface.fill, surface.hover}) {
        if (color.isValid()) {
            painter.fillRect(all, color);
        }
    }
}

std::optional<QImage::Format> rasterImageFormat(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return std::nullopt;
    }
    return static_cast<QImage*>(engine->paintDevice())->format();
}

}  // namespace verdane
