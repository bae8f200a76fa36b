/*
 * Turns local image files into images for the action views, with the decoding handed to
 * runBlocking. A preview request looks in the cache first, then decodes at a reduced size, crops
 * to the middle and stores the result; whole images skip the cache. QCache has no locking, so it
 * is used outside the blocking lambdas and must stay that way.
 */
#include "features/verdane/presentation/widgets/action_image_loading.h"

#include "core/platform/blocking_work.h"

#include <QCache>
#include <QImageReader>

namespace verdane {
namespace {

// Decoded previews, about 1,200 of 126 x 126 pixels (80 MiB).
QCache<QString, QImage>& actionPreviewCache() {
    // The limit comes to 81,920 cost units of 1 KiB, the unit loadActionImagePreview charges; a
    // 126 x 126 image of 4 bytes a pixel costs 62.
    static QCache<QString, QImage> cache(320 * 1024 * 1024 / 4 / 1024);
    return cache;
}

// Size is part of the key, so one file can have several previews. The file's date is not, so a
// path must keep naming the same picture while its entry lives.
QString actionPreviewKey(const QString& path, QSize size) {
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char(':') + path;
}

QImage actionDecodeCovering(const QString& path, QSize size) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && size.isValid() && !size.isEmpty()) {
        // Decode straight at the covering size where the codec can, cropping afterwards.
        const QSize covering = natural.scaled(size, Qt::KeepAspectRatioByExpanding);
        // Smaller files are read as they are and enlarged in actionImageCovering. A 4000 x 3000
        // file for 126 x 126 is read at 168 x 126.
        if (covering.width() < natural.width()) {
            reader.setScaledSize(covering);
        }
    }
    const QImage image = reader.read();
    return image.isNull() ? QImage() : actionImageCovering(image, size);
}

}  // namespace

QImage actionImageCovering(const QImage& image, QSize size) {
    if (image.isNull() || !size.isValid() || size.isEmpty()) {
        return image;
    }
    const QImage scaled =
        image.size() == size ? image : image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Half the surplus is cut from each side: 168 x 126 for 126 x 126 starts at (21, 0).
    const QPoint origin((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2);
    return scaled.copy(QRect(origin, size));
}

QImage cachedActionImagePreview(const QString& path, QSize size) {
    if (const QImage* found = actionPreviewCache().object(actionPreviewKey(path, size))) {
        // Returns a copy because the cache owns the object and may delete it on a later insert;
        // QImage shares its pixels, so this is cheap.
        return *found;
    }
    return {};
}

QCoro::Task<QImage> loadActionImagePreview(QString path, QSize size) {
    if (QImage cached = cachedActionImagePreview(path, size); !cached.isNull()) {
        co_return cached;
    }
    auto decoding = runBlocking([path, size] { return actionDecodeCovering(path, size); });
    QImage image = co_await std::move(decoding);
    // Failures are not stored, so the next request tries the file again.
    if (!image.isNull()) {
        // The cache takes ownership and may drop the entry at once if it costs too much, hence the
        // separate copy. The minimum of 1 keeps tiny images from counting as free.
        actionPreviewCache().insert(actionPreviewKey(path, size), new QImage(image),
                                    std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    co_return image;
}

QCoro::Task<QImage> loadActionImageFile(QString path, int longestSide) {
    auto decoding = runBlocking([path, longestSide] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize natural = reader.size();
        // Only larger images are reduced: at a limit of 4096, 8000 x 6000 is read as 4096 x 3072.
        if (natural.isValid() && std::max(natural.width(), natural.height()) > longestSide) {
            reader.setScaledSize(natural.scaled(longestSide, longestSide, Qt::KeepAspectRatio));
        }
        return reader.read();
    });
    co_return co_await std::move(decoding);
}

}  // namespace verdane
