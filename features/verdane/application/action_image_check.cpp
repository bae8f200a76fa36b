/*
 * Decodes a picked image through the blocking-work helper and turns an unreadable result into an
 * exception with a text for the user.
 */
#include "features/verdane/application/action_image_check.h"

#include "core/error/app_exceptions.h"
#include "core/platform/blocking_work.h"

#include <QImageReader>

namespace verdane {

QCoro::Task<> ensureActionImageDecodes(QString path) {
    auto reading = runBlocking([path] {
        QImageReader reader(path);
        // A small decode is enough to find a damaged file.
        const QSize size = reader.size();
        // Only images wider than 64 pixels are scaled: 4000x3000 is read as 64x48. Without a valid
        // size the reader decodes at full size.
        if (size.isValid() && size.width() > 64) {
            reader.setScaledSize(size.scaled(64, 64, Qt::KeepAspectRatio));
        }
        return !reader.read().isNull();
    });
    const bool decodes = co_await std::move(reading);
    if (!decodes) {
        throw ProcessingException(QStringLiteral("无法读取该图片，请确认文件未损坏"));
    }
}

}  // namespace verdane
