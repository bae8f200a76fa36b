#include "features/verdane/presentation/widgets/action_card_surface.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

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
    if (known.size() > 64) {
        known.clear();
    }
    QPainterPath shape;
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

void paintActionCardSurface(QPainter& painter, QSize size, const ActionCardSurface& surface) {
    const QPainterPath& shape = surfaceShape(size);
    for (int top = 0; top < size.height(); top += kSurfaceBandRows) {
        painter.setClipRect(QRect(0, top, size.width(), kSurfaceBandRows));
        if (surface.surface.isValid()) {
            painter.fillPath(shape, surface.surface);
        }
        painter.fillPath(shape, surface.fill);
        painter.setPen(QPen(surface.border, 1));
        painter.drawPath(shape);
        if (surface.hover.isValid()) {
            painter.fillPath(shape, surface.hover);
        }
    }
    painter.setClipping(false);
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
