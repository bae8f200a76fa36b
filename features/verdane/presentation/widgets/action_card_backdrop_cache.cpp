#include "features/verdane/presentation/widgets/action_card_backdrop_cache.h"

#include <QPaintEngine>
#include <QPainter>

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

bool samePixels(const QImage& device, QRect at, const QImage& kept) {
    if (kept.size() != at.size() || kept.format() != device.format()) {
        return false;
    }
    const qsizetype rowBytes = qsizetype(at.width()) * device.depth() / 8;
    const qsizetype offset = qsizetype(at.x()) * device.depth() / 8;
    for (int row = 0; row < at.height(); ++row) {
        if (std::memcmp(device.constScanLine(at.y() + row) + offset, kept.constScanLine(row), size_t(rowBytes)) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<QRect> ActionCardBackdropCache::placeOnDevice(QPainter& painter, QRect rect) {
    const QImage* device = deviceImage(painter);
    const QTransform transform = painter.deviceTransform();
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
    if (!device || key.isEmpty() || key != key_ || !samePixels(*device, onDevice, backdrop_)) {
        return false;
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), painted_);
    painter.restore();
    return true;
}

void ActionCardBackdropCache::keepBackdrop(QPainter& painter, QRect onDevice) {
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

void ActionCardBackdropCache::clear() {
    backdrop_ = QImage();
    painted_ = QImage();
    key_.clear();
}

}  // namespace verdane
