/*
 * Chooses where to cut a tall share image, and encodes images as JPEG while carrying over the
 * content label. PNG bytes are decoded first and then take the same path as an image in memory.
 */
#include "core/widgets/share/share_image_layout.h"

#include "core/error/platform_errors.h"
#include "core/file/ai_content_label.h"
#include "core/platform/blocking_work.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace verdane {

std::vector<ShareImageSlice> shareImageSlices(const std::vector<QRectF>& items, double totalHeight,
                                              double sliceHeight) {
    // Written as a negation so that NaN is rejected too.
    if (!(sliceHeight > 0)) {
        throw ArgumentError(QStringLiteral("A share image is cut into slices of a positive height"));
    }
    std::vector<ShareImageSlice> slices;
    double start = 0;
    while (start < totalHeight) {
        const double limit = std::min(start + sliceHeight, totalHeight);
        double cut = limit;
        if (limit < totalHeight) {
            // Going backwards lets a raised cut be checked against earlier items, which relies on
            // items being ordered from top to bottom. With items 0-400 and 400-900, total 1500 and
            // slices of 800, the cuts fall at 400, 1200 and 1500.
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                if (it->top() >= cut)
                    continue;
                if (it->top() < cut && it->bottom() > cut)
                    cut = it->top();
            }
        }
        // Without this, an item beginning at start would put the cut there and the loop would
        // never advance.
        if (cut <= start + 1) {
            cut = limit;  // an item taller than a slice: cut through it
        }
        slices.emplace_back(start, cut);
        start = cut;
    }
    if (slices.empty()) {
        slices.emplace_back(0, 0);
    }
    return slices;
}

QByteArray encodeShareJpeg(const QByteArray& png) {
    QBuffer input;
    input.setData(png);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input, "png");
    const QImage image = reader.read();
    if (image.isNull()) {
        throw FormatException(QStringLiteral("图片生成失败"));
    }
    std::optional<QString> label;
    // Checking the key tells a missing label from an empty one, since text() returns an empty
    // string for both.
    if (image.textKeys().contains(QStringLiteral("AIGC"))) {
        label = image.text(QStringLiteral("AIGC"));
    }
    return encodeShareJpegImage(image, label);
}

QByteArray encodeShareJpegImage(const QImage& image, const std::optional<QString>& aiLabel) {
    if (image.isNull()) {
        throw FormatException(QStringLiteral("图片生成失败"));
    }
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(95);
    // JPEG has no alpha channel, hence the opaque format.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        throw FormatException(QStringLiteral("图片生成失败"));
    }
    return aiLabel ? labelAiJpeg(jpeg, *aiLabel) : jpeg;
}

QCoro::Task<QByteArray> encodeShareJpegInBackground(QByteArray png) {
    // The closure owns the bytes, so they last until the work runs.
    return runBlocking([png = std::move(png)] { return encodeShareJpeg(png); });
}

}  // namespace verdane
