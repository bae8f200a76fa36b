#pragma once
// Images the user attaches to action records or sets as the avatar: PNG,
// JPEG or BMP, at most 1 MiB when they reach the upload. BMP becomes JPEG;
// a larger file is re-encoded along a fixed ladder of quality and size steps.
// Decoding and encoding run on a worker; the set of temporary files this
// service made is kept here, on the UI thread, until callers remove them.
#include "core/file/image_picker.h"
#include "core/file/lost_image_recovery_service.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

struct ImageLadderStep {
    std::optional<int> longestSide;
    int quality;
};

struct ImageServiceOptions {
    // Where converted and compressed files go; the temporary folder unless given.
    QString temporaryFolder;
    // Microseconds since the epoch, for temporary file names.
    std::function<qint64()> clockMicros;
};

class ImageService {
public:
    static constexpr qint64 kMaximumUploadBytes = 1048576;
    static const QList<ImageLadderStep>& ladder();

    ImageService(std::shared_ptr<ImagePicker> picker, std::shared_ptr<LostImageRecoveryService> recovery,
                 ImageServiceOptions options = {});

    // The file to upload: the given one, its JPEG conversion or a compressed JPEG.
    QCoro::Task<QString> processImage(QString path);
    QCoro::Task<std::optional<QString>> pickFromGallery();
    QCoro::Task<QStringList> pickMultipleFromGallery(int limit);
    void cleanupTempFile(const QString& path);
    void cleanupTempFiles(const QStringList& paths);

    // The image's type from its header, else from its extension; empty when unknown.
    static QString imageMimeType(const QString& path);
    bool isTemporary(const QString& path) const;

private:
    QString planTemporaryFile(const QString& source);
    void forget(const QString& path);
    QCoro::Task<QString> convertBmp(QString source);
    QCoro::Task<QString> compress(QString source);

    std::shared_ptr<ImagePicker> picker_;
    std::shared_ptr<LostImageRecoveryService> recovery_;
    ImageServiceOptions options_;
    QSet<QString> temporaryFiles_;
};

}  // namespace verdane
