#include "core/widgets/controls/app_card_face.h"

#include "core/theme/app_shapes.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace verdane {
namespace {

// Qt's raster engine hands a fill of more than about a hundred rows of spans
// to its thread pool and waits for it, which costs more than the fill: the
// inside is filled in bands that stay on this thread.
constexpr int bandRows = 64;
// A few rims: a list shows a face per look and height, over one background.
constexpr qsizetype maxKeptRims = 8;

bool paints(const QColor& color) { return color.isValid() && color.alpha() > 0; }

bool hasBorder(const AppCardFace& face) { return face.borderWidth > 0 && paints(face.border); }

QPainterPath faceShape(QPoint at, const AppCardFace& face) {
    const double inset = face.borderWidth / 2;
    return appCornerShape(QRectF(QRect(at, face.size)).adjusted(inset, inset, -inset, -inset),
                          AppCornerRadii::all(face.radius), face.superellipse);
}

// How far in from each side the shape's edge and the border reach, and the
// side of the square at each corner that holds its curve (the superellipse
// spreads its corner over 1.3 radii), each with a pixel to spare.
int rimWidth(const AppCardFace& face) { return int(std::ceil(face.borderWidth)) + 1; }
int cornerSide(const AppCardFace& face) {
    return int(std::ceil(face.radius * (face.superellipse ? 1.3 : 1.0) + face.borderWidth)) + 2;
}

// The rim in face coordinates: the four corner squares, then the edges between them.
QList<QRect> rimPieces(const AppCardFace& face) {
    const int w = face.size.width();
    const int h = face.size.height();
    const int r = rimWidth(face);
    const int c = cornerSide(face);
    if (w <= 2 * c || h <= 2 * c) {
        return {};
    }
    return {QRect(0, 0, c, c),         QRect(w - c, 0, c, c),     QRect(0, h - c, c, c),
            QRect(w - c, h - c, c, c), QRect(c, 0, w - 2 * c, r), QRect(c, h - r, w - 2 * c, r),
            QRect(0, c, r, h - 2 * c), QRect(w - r, c, r, h - 2 * c)};
}

// Inside the rim: every pixel there lies whole inside the shape and off the border.
QList<QRect> insidePieces(const AppCardFace& face) {
    const int w = face.size.width();
    const int h = face.size.height();
    const int r = rimWidth(face);
    const int c = cornerSide(face);
    return {QRect(r, c, w - 2 * r, h - 2 * c), QRect(c, r, w - 2 * c, c - r), QRect(c, h - c, w - 2 * c, c - r)};
}

bool sameFace(const AppCardFace& a, const AppCardFace& b) {
    return a.size == b.size && a.radius == b.radius && a.superellipse == b.superellipse && a.fills == b.fills &&
           a.border == b.border && a.borderWidth == b.borderWidth && a.overlays == b.overlays;
}

struct KeptRim {
    AppCardFace face;
    QList<QImage> backdrop;  // under each rim piece before the face was painted
    QList<QImage> painted;   // the same pixels with the face painted over them
};

QList<KeptRim>& keptRims() {
    static QList<KeptRim> rims;
    return rims;
}

QImage* deviceImage(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return nullptr;
    }
    auto* image = static_cast<QImage*>(engine->paintDevice());
    return image->depth() == 32 ? image : nullptr;
}

// Where the painter's coordinates lie on its image (a move by whole pixels),
// and the part of the image it paints, one rectangle; none otherwise.
struct Placement {
    QImage* device = nullptr;
    QPoint offset;
    QRect paintable;
};

std::optional<Placement> placementOf(QPainter& painter) {
    QImage* device = deviceImage(painter);
    const QTransform transform = painter.deviceTransform();
    if (!device || transform.type() > QTransform::TxTranslate || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return std::nullopt;
    }
    const double dx = transform.dx();
    const double dy = transform.dy();
    if (dx != std::floor(dx) || dy != std::floor(dy)) {
        return std::nullopt;
    }
    Placement placement{device, QPoint(int(dx), int(dy)), device->rect()};
    const QRegion system = painter.paintEngine()->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1) {
            return std::nullopt;
        }
        placement.paintable &= system.boundingRect();
    }
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() != 1) {
            return std::nullopt;
        }
        placement.paintable &= clip.boundingRect().translated(placement.offset);
    }
    return placement;
}

// Whether `image` at `at` holds the pixels of `kept` at `from`.
bool samePixels(const QImage& image, QRect at, const QImage& kept, QPoint from) {
    if (kept.format() != image.format()) {
        return false;
    }
    const size_t rowBytes = size_t(at.width()) * 4;
    for (int row = 0; row < at.height(); ++row) {
        if (std::memcmp(image.constScanLine(at.y() + row) + qsizetype(at.x()) * 4,
                        kept.constScanLine(from.y() + row) + qsizetype(from.x()) * 4, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// Copies the rim kept for `face` when the pixels under its visible part are
// those it was painted over; false (and nothing painted) otherwise.
bool copyKeptRim(QPainter& painter, const Placement& placement, QPoint at, const AppCardFace& face,
                 const QList<QRect>& pieces) {
    const QPoint onDevice = at + placement.offset;
    const auto kept = std::find_if(keptRims().cbegin(), keptRims().cend(),
                                   [&](const KeptRim& rim) { return sameFace(rim.face, face); });
    if (kept == keptRims().cend()) {
        return false;
    }
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QRect shown = pieces[i].translated(onDevice) & placement.paintable;
        if (!shown.isEmpty() &&
            !samePixels(*placement.device, shown, kept->backdrop[i], shown.topLeft() - pieces[i].topLeft() - onDevice)) {
            return false;
        }
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QRect shown = pieces[i].translated(onDevice) & placement.paintable;
        if (!shown.isEmpty()) {
            const QPoint from = shown.topLeft() - pieces[i].topLeft() - onDevice;
            painter.drawImage(shown.topLeft() - placement.offset, kept->painted[i], QRect(from, shown.size()));
        }
    }
    painter.restore();
    return true;
}

void keepRim(const AppCardFace& face, QList<QImage> backdrop, QList<QImage> painted) {
    QList<KeptRim>& rims = keptRims();
    rims.removeIf([&](const KeptRim& rim) { return sameFace(rim.face, face); });
    if (rims.size() >= maxKeptRims) {
        rims.removeFirst();
    }
    rims.append({face, std::move(backdrop), std::move(painted)});
}

void fillInBands(QPainter& painter, const QRect& rect, const QColor& color) {
    for (int top = rect.top(); top <= rect.bottom(); top += bandRows) {
        painter.fillRect(QRect(rect.left(), top, rect.width(), std::min(bandRows, rect.bottom() + 1 - top)), color);
    }
}

// The colours filled inside the rim into an image of `format`, in order. Over
// a first fill that hides what lies under it, every pixel there is the same:
// the fills are composed once, in a pixel of that format so that blending
// rounds as it would over the whole inside, and the inside takes that colour
// without a blend.
QList<QColor> insideFills(const AppCardFace& face, QImage::Format format) {
    QList<QColor> fills;
    for (const QColor& fill : face.fills + face.overlays) {
        if (paints(fill)) {
            fills.append(fill);
        }
    }
    if (fills.size() < 2 || fills.first().alpha() != 255) {
        return fills;
    }
    // The cards of a list share a few looks: the last one composed is kept.
    static QList<QColor> lastFills;
    static QImage::Format lastFormat = QImage::Format_Invalid;
    static QColor lastComposed;
    if (fills == lastFills && format == lastFormat) {
        return {lastComposed};
    }
    QImage pixel(1, 1, format);
    QPainter composing(&pixel);
    for (const QColor& fill : fills) {
        composing.fillRect(pixel.rect(), fill);
    }
    composing.end();
    lastFills = fills;
    lastFormat = format;
    lastComposed = QColor::fromRgb(pixel.pixel(0, 0));
    return {lastComposed};
}

}  // namespace

void paintAppCardFaceThroughShape(QPainter& painter, QPoint at, const AppCardFace& face) {
    const QPainterPath shape = faceShape(at, face);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QColor& fill : face.fills) {
        if (paints(fill)) {
            painter.fillPath(shape, fill);
        }
    }
    if (hasBorder(face)) {
        painter.setPen(QPen(face.border, face.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    for (const QColor& overlay : face.overlays) {
        if (paints(overlay)) {
            painter.fillPath(shape, overlay);
        }
    }
    painter.restore();
}

void paintAppCardFace(QPainter& painter, QPoint at, const AppCardFace& face) {
    const QList<QRect> pieces = rimPieces(face);
    const std::optional<Placement> placement = pieces.isEmpty() ? std::nullopt : placementOf(painter);
    if (!placement) {
        paintAppCardFaceThroughShape(painter, at, face);
        return;
    }
    const QRect onDevice = QRect(at, face.size).translated(placement->offset);
    if (!onDevice.intersects(placement->paintable)) {
        return;
    }
    // Off the border, the overlays lie over the fills alone.
    for (const QColor& fill : insideFills(face, placement->device->format())) {
        for (const QRect& inside : insidePieces(face)) {
            fillInBands(painter, inside.translated(at), fill);
        }
    }
    if (copyKeptRim(painter, *placement, at, face, pieces)) {
        return;
    }
    // A face wholly shown keeps its rim for the next one over the same pixels.
    const bool whole = placement->paintable.contains(onDevice);
    QList<QImage> backdrop;
    if (whole) {
        for (const QRect& piece : pieces) {
            backdrop.append(placement->device->copy(piece.translated(onDevice.topLeft())));
        }
    }
    QRegion rim;
    for (const QRect& piece : pieces) {
        rim += piece.translated(at);
    }
    painter.save();
    painter.setClipRegion(rim, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    paintAppCardFaceThroughShape(painter, at, face);
    painter.restore();
    if (whole) {
        QList<QImage> painted;
        for (const QRect& piece : pieces) {
            painted.append(placement->device->copy(piece.translated(onDevice.topLeft())));
        }
        keepRim(face, std::move(backdrop), std::move(painted));
    }
}

void forgetAppCardFaceRims() { keptRims().clear(); }

}  // namespace verdane
