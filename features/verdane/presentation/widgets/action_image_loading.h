#pragma once
// Decoding of local image files for the action views, always off the UI
// thread: previews decoded at the size they are drawn (never full size) and
// kept in a small process-wide cache, so scrolling a list decodes each
// preview once.
#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

namespace verdane {

// The file decoded so that it covers `size` (scaled down, cropped to the
// middle); a null image when it cannot be read. Served from the cache when
// the same file was decoded at that size before.
QCoro::Task<QImage> loadActionImagePreview(QString path, QSize size);
// The file decoded whole, at most `longestSide` on its longer side; null when unreadable.
QCoro::Task<QImage> loadActionImageFile(QString path, int longestSide = 4096);
// A preview already decoded, or a null image; never decodes.
QImage cachedActionImagePreview(const QString& path, QSize size);

// The middle of `image` scaled to cover `size`.
QImage actionImageCovering(const QImage& image, QSize size);

}  // namespace verdane
