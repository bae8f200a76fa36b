/*
 * Saves a card's pixels before and after it is painted, and puts the second copy back when the
 * image again shows the first. A caller maps the card with placeOnDevice, tries reuse, and on
 * false calls keepBackdrop, paints, then calls keepPainted, in that order. The rim variant keeps
 * such pairs in one list shared by every card and compares just the visible rim. Both compare the
 * actual bytes, so a changed background leads to a normal paint instead of stale pixels.
 */
#include "features/verdane/presentation/widgets/action_card_backdrop_cache.h"

#include "features/verdane/presentation/widgets/action_card_surface.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace verdane {
namespace {

QImage* deviceImage(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image) {
        return nullptr;
    }
    return static_cast<QImage*>(engine->paintDevice());
}

// Whether `image` at `at` holds the pixels of `kept` at `from`, a rect of its size.
bool samePixels(const QImage& image, QRect at, const QImage& kept, QPoint from = QPoint()) {
    if (kept.format() != image.format() || !kept.rect().contains(QRect(from, at.size()))) {
        return false;
    }
    // Offsets are in whole bytes: at 32 bits a pixel, x = 10 starts 40 bytes into the row and a
    // width of 200 compares 800. Rows are compared one by one because the two images may have
    // different strides.
    const qsizetype rowBytes = qsizetype(at.width()) * image.depth() / 8;
    const qsizetype offset = qsizetype(at.x()) * image.depth() / 8;
    const qsizetype keptOffset = qsizetype(from.x()) * image.depth() / 8;
    for (int row = 0; row < at.height(); ++row) {
        if (std::memcmp(image.constScanLine(at.y() + row) + offset, kept.constScanLine(from.y() + row) + keptOffset,
                        size_t(rowBytes)) != 0) {
            return false;
        }
    }
    return true;
}

struct KeptRim {
    QString key;
    QImage backdrop;  // the pixels under the card before its rim was painted
    QImage painted;   // the same pixels with the rim painted over them
};

// A few rims: a list shows a surface per type, each over one background.
constexpr qsizetype maxKeptRims = 6;

QList<KeptRim>& keptRims() {
    static QList<KeptRim> rims;
    return rims;
}

}  // namespace

std::optional<QRect> ActionCardBackdropCache::placeOnDevice(QPainter& painter, QRect rect) {
    const QImage* device = deviceImage(painter);
    const QTransform transform = painter.deviceTransform();
    // Below 8 bits several pixels share a byte, which samePixels cannot address, and a scaled or
    // rotated painter does not map card pixels one to one.
    if (!device || device->depth() < 8 || transform.type() > QTransform::TxTranslate) {
        return std::nullopt;
    }
    const double dx = transform.dx();
    const double dy = transform.dy();
    if (dx != std::floor(dx) || dy != std::floor(dy)) {
        return std::nullopt;
    }
    const QRect onDevice = rect.translated(int(dx), int(dy));
    if (!device->rect().contains(onDevice)) {
        return std::nullopt;
    }
    return onDevice;
}

bool ActionCardBackdropCache::reuse(QPainter& painter, QRect onDevice, const QString& key) const {
    const QImage* device = deviceImage(painter);
    if (!device || key.isEmpty() || key != key_ || backdrop_.size() != onDevice.size() ||
        !samePixels(*device, onDevice, backdrop_)) {
        return false;
    }
    painter.save();
    // Source mode replaces the pixels. The copy already has the backdrop blended in, so the
    // default mode would blend translucent pixels a second time.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), painted_);
    painter.restore();
    return true;
}

void ActionCardBackdropCache::keepBackdrop(QPainter& painter, QRect onDevice) {
    // Drops the key first, so that reuse refuses until keepPainted has stored pixels that match
    // the new backdrop.
    key_.clear();
    if (const QImage* device = deviceImage(painter)) {
        backdrop_ = device->copy(onDevice);
    }
}

void ActionCardBackdropCache::keepPainted(QPainter& painter, QRect onDevice, QString key) {
    const QImage* device = deviceImage(painter);
    if (!device || backdrop_.size() != onDevice.size()) {
        return;
    }
    painted_ = device->copy(onDevice);
    key_ = std::move(key);
}

bool ActionCardRimCache::reuse(QPainter& painter, QRect visible, QSize size, const QString& key) {
    const QImage* device = deviceImage(painter);
    const std::optional<QRect> onDevice = ActionCardBackdropCache::placeOnDevice(painter, visible);
    if (!device || !onDevice || key.isEmpty()) {
        return false;
    }
    // Turns card coordinates into image ones: a visible part at (0, 10) that lies at (50, 210)
    // gives (50, 200).
    const QPoint offset = onDevice->topLeft() - visible.topLeft();
    QList<QRect> shown;
    for (const QRect& part : actionCardRim(size)) {
        if (const QRect in = part & visible; !in.isEmpty()) {
            shown.append(in);
        }
    }
    for (const KeptRim& kept : keptRims()) {
        if (kept.key != key || kept.backdrop.size() != size) {
            continue;
        }
        // With no rim in `visible`, `shown` is empty and all_of is true, so a kept entry of this
        // key and size returns true with nothing to copy.
        const bool same = std::all_of(shown.cbegin(), shown.cend(), [&](QRect part) {
            return samePixels(*device, part.translated(offset), kept.backdrop, part.topLeft());
        });
        if (!same) {
            continue;
        }
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& part : shown) {
            painter.drawImage(part.topLeft(), kept.painted, part);
        }
        painter.restore();
        return true;
    }
    return false;
}

void ActionCardRimCache::keep(QPainter& painter, QRect onDevice, const QImage& backdrop, const QString& key) {
    const QImage* device = deviceImage(painter);
    if (!device || key.isEmpty() || backdrop.size() != onDevice.size()) {
        return;
    }
    QList<KeptRim>& rims = keptRims();
    // The surface's rim over another backdrop takes the place of the one kept before.
    rims.removeIf([&](const KeptRim& kept) { return kept.key == key && kept.backdrop.size() == backdrop.size(); });
    // Runs after the removal, so replacing an entry never pushes out another. Entries leave in the
    // order they were added; reuse does not move them.
    if (rims.size() >= maxKeptRims) {
        rims.removeFirst();
    }
    rims.append({key, backdrop, device->copy(onDevice)});
}

void ActionCardBackdropCache::clear() {
    backdrop_ = QImage();
    painted_ = QImage();
    key_.clear();
}

}  // namespace verdane
