/*
 * Loads an image through the cache, then decodes it in blocking work so that the waiting coroutine
 * is not held up by it. The cache is used by reference across the suspension and must outlive the
 * load.
 */
#include "core/network/media/platform_network_image.h"

#include "core/error/platform_errors.h"
#include "core/network/media/network_image_cache.h"
#include "core/platform/blocking_work.h"

#include <QBuffer>
#include <QImageReader>

namespace verdane {

NetworkImageSource platformNetworkImage(QString url, std::optional<int> width, std::optional<int> height) {
    return NetworkImageSource{std::move(url), width, height};
}

QCoro::Task<QImage> NetworkImageSource::load(NetworkImageCache& cache) const {
    // This source may be gone when the fetch resumes.
    const std::optional<int> width = this->width;
    const std::optional<int> height = this->height;
    auto fetching = cache.bytesFor(url);
    const QByteArray bytes = co_await std::move(fetching);
    auto decoding = runBlocking([bytes, width, height] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // When the format does not report its size, the image is decoded unscaled.
        if (size.isValid() && (width || height)) {
            QSize wanted(width.value_or(0), height.value_or(0));
            // A missing side follows the proportions: 4000 by 3000 with height 600 gives width
            // 800. The floor of 1 keeps very narrow images from rounding to 0. With both sides
            // given, the image is stretched to exactly those.
            if (!width) {
                wanted.setWidth(std::max(1, int(qRound64(double(size.width()) * *height / size.height()))));
            }
            if (!height) {
                wanted.setHeight(std::max(1, int(qRound64(double(size.height()) * *width / size.width()))));
            }
            reader.setScaledSize(wanted);
        }
        QImage image = reader.read();
        if (image.isNull()) {
            throw FormatException(QStringLiteral("The image could not be decoded"));
        }
        return image;
    });
    co_return co_await std::move(decoding);
}

}  // namespace verdane
