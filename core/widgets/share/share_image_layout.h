#pragma once
// Share images: cutting a tall canvas into slices that keep items whole, and
// the JPEG encoding that keeps the AI-generated-content label of the PNG.
#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace verdane {

using ShareImageSlice = std::pair<double, double>;

// Slices of at most `sliceHeight` that do not cut through an item unless the
// item is taller than a slice. `sliceHeight` must be positive.
std::vector<ShareImageSlice> shareImageSlices(const std::vector<QRectF>& items, double totalHeight, double sliceHeight);

// PNG bytes to JPEG at quality 95, labelled when the PNG carries "AIGC".
// Throws FormatException "图片生成失败" for bytes that are not a PNG image.
QByteArray encodeShareJpeg(const QByteArray& png);
// The same on a pool thread; its failure comes back at the co_await as it is.
QCoro::Task<QByteArray> encodeShareJpegInBackground(QByteArray png);
// The JPEG of an image already in memory, labelled with `aiLabel` when one is
// given; no PNG round trip. Run off the UI thread.
QByteArray encodeShareJpegImage(const QImage& image, const std::optional<QString>& aiLabel = std::nullopt);

}  // namespace verdane
