/*
 * Turns a picked image into a file small enough to upload. processImage checks the type, converts
 * BMP to JPEG and compresses what is still over the limit; picking looks at recovered files before
 * it opens a picker. Decoding and encoding run in runBlocking lambdas that capture copies, while
 * temporaryFiles_ is changed outside them. planTemporaryFile registers an output path before
 * anything is written there; forget drops it after a failure or when it was an intermediate, and
 * otherwise it stays until cleanupTempFile.
 */
#include "core/file/image_service.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/platform/app_folders.h"
#include "core/platform/blocking_work.h"
#include "core/storage/atomic_file_write.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>

namespace verdane {
namespace {

const QString kJpeg = QStringLiteral("image/jpeg");
const QString kPng = QStringLiteral("image/png");
const QString kBmp = QStringLiteral("image/bmp");

// Recognizes a type by its leading signature bytes; other input gives an empty string. RIFF also
// holds other formats, so WebP needs "WEBP" at bytes 8 to 11 as well, which is why the caller
// reads 12 bytes.
QString headerMimeType(const QByteArray& header) {
    if (header.startsWith("\xFF\xD8\xFF")) {
        return kJpeg;
    }
    if (header.startsWith("\x89PNG\r\n\x1A\n")) {
        return kPng;
    }
    if (header.startsWith("GIF87a") || header.startsWith("GIF89a")) {
        return QStringLiteral("image/gif");
    }
    if (header.size() >= 12 && header.startsWith("RIFF") && header.mid(8, 4) == "WEBP") {
        return QStringLiteral("image/webp");
    }
    return {};
}

// Encodes `image` as JPEG of `quality` into `path`; false when it was not written whole.
bool writeJpeg(const QImage& image, const QString& path, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // Encoding happens in memory first, so a failed one leaves path untouched. writeFileAtomically
    // tests true on failure, hence the negation.
    return writer.write(image) && !writeFileAtomically(path, bytes);
}

// Gives -1 for a missing file, so a test for <= 0 catches a missing and an empty one alike.
qint64 fileSize(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

// The size that makes the longer side `longest`, keeping the aspect ratio.
QSize fittedSize(const QSize& size, int longest) {
    // Computing in double keeps the product from overflowing int. 4000x3000 with longest 1920
    // gives 1920x1440; a 10000x2 strip with 720 gives 0.144, which rounds to 0, so max holds the
    // short side at 1.
    if (size.height() > size.width()) {
        return {std::max(1, int(qRound64(double(size.width()) * longest / size.height()))), longest};
    }
    return {longest, std::max(1, int(qRound64(double(size.height()) * longest / size.width())))};
}

// The JPEG of `image`, or nullopt when it exceeds the upload limit.
std::optional<QByteArray> encodeJpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw ProcessingException(QStringLiteral("图片压缩失败: 无法编码图片"));
    }
    // Exactly 1048576 bytes still fit. Being too large is an ordinary result that lets the caller
    // try another step, whereas the encoder failure above ends the attempt.
    if (bytes.size() > ImageService::kMaximumUploadBytes) {
        return std::nullopt;
    }
    return bytes;
}

QImage decode(const QString& source, std::optional<QSize> scaledTo) {
    QImageReader reader(source);
    // Keeps the stored orientation, as the measurement in compress does, so both mean the same
    // axes by width and height.
    reader.setAutoTransform(false);
    // Must be set before read, which then delivers the smaller image itself.
    if (scaledTo) {
        reader.setScaledSize(*scaledTo);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw ProcessingException(QStringLiteral("图片压缩失败：无法读取图片"));
    }
    return image;
}

// The ladder on the worker: the first step whose JPEG fits, or nothing.
// The full-size steps share one decode, and start with their lowest quality:
// a JPEG only grows with its quality, so when quality 40 does not fit, 70,
// 60 and 50 cannot either and are skipped (the step chosen is the same).
std::optional<QByteArray> runLadder(const QString& source, const QSize& size) {
    const QList<ImageLadderStep>& ladder = ImageService::ladder();
    QList<ImageLadderStep> fullSize;
    QList<ImageLadderStep> scaled;
    for (const ImageLadderStep& step : ladder) {
        // A step resizes only when a side is strictly longer than its limit, so no image is
        // enlarged: at 1920x1080 the 1920 step keeps the size and the 1440 step shrinks it.
        const bool resizes =
            step.longestSide && (size.width() > *step.longestSide || size.height() > *step.longestSide);
        (resizes ? scaled : fullSize).append(step);
    }
    if (!fullSize.isEmpty()) {
        const QImage image = decode(source, std::nullopt);
        if (const std::optional<QByteArray> lowest = encodeJpeg(image, fullSize.last().quality)) {
            for (qsizetype i = 0; i + 1 < fullSize.size(); ++i) {
                if (std::optional<QByteArray> bytes = encodeJpeg(image, fullSize[i].quality)) {
                    return bytes;
                }
            }
            return lowest;
        }
    }
    // Steps land in this list only with a longestSide, so the dereference is valid. Each one
    // decodes the source again at its own size instead of shrinking an already reduced image.
    for (const ImageLadderStep& step : scaled) {
        if (std::optional<QByteArray> bytes =
                encodeJpeg(decode(source, fittedSize(size, *step.longestSide)), step.quality)) {
            return bytes;
        }
    }
    return std::nullopt;
}

}  // namespace

// Built once on first use. Initialization of a local static is thread-safe, which matters because
// runLadder calls this from a worker.
const QList<ImageLadderStep>& ImageService::ladder() {
    static const QList<ImageLadderStep> steps{{std::nullopt, 70}, {std::nullopt, 60}, {std::nullopt, 50},
                                              {std::nullopt, 40}, {1920, 70},         {1440, 50},
                                              {1080, 40},         {720, 30}};
    return steps;
}

ImageService::ImageService(std::shared_ptr<ImagePicker> picker, std::shared_ptr<LostImageRecoveryService> recovery,
                           ImageServiceOptions options)
    : picker_(std::move(picker)), recovery_(std::move(recovery)), options_(std::move(options)) {}

// Content wins over the name: a GIF called photo.png is reported as image/gif.
QString ImageService::imageMimeType(const QString& path) {
    QFile file(path);
    QByteArray header;
    if (file.open(QIODevice::ReadOnly)) {
        header = file.read(12);
    }
    if (header.size() >= 2 && header.startsWith("BM")) {
        return kBmp;
    }
    if (QString type = headerMimeType(header); !type.isEmpty()) {
        return type;
    }
    // Reached when the header is not recognized or the file could not be opened. The database's
    // default type means it found no match, so it becomes an empty string.
    const QMimeType byName = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return byName.isDefault() ? QString() : byName.name();
}

bool ImageService::isTemporary(const QString& path) const {
    return temporaryFiles_.contains(QFileInfo(path).absoluteFilePath());
}

// Reserves a name without creating the file. For photo.bmp at clock value 5000 the name is
// photo_5000_compressed.jpg, or photo_5001_compressed.jpg if that is taken. Registering the path
// makes the next plan avoid it even before the file exists. The set has no lock, so this must not
// run on a worker.
QString ImageService::planTemporaryFile(const QString& source) {
    const QString folder = options_.temporaryFolder.isEmpty() ? AppFolders::temporary() : options_.temporaryFolder;
    const qint64 micros =
        options_.clockMicros ? options_.clockMicros() : QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
    QString path = QDir(folder).absoluteFilePath(QFileInfo(source).completeBaseName() + QLatin1Char('_') +
                                                 QString::number(micros) + QStringLiteral("_compressed.jpg"));
    // Two files planned within one clock tick get distinct names.
    for (int n = 1; temporaryFiles_.contains(path) || QFileInfo::exists(path); ++n) {
        path = QDir(folder).absoluteFilePath(QFileInfo(source).completeBaseName() + QLatin1Char('_') +
                                             QString::number(micros + n) + QStringLiteral("_compressed.jpg"));
    }
    temporaryFiles_.insert(path);
    return path;
}

// Expects the exact string planTemporaryFile returned, since the path is not made absolute here.
// If the file was never written, QFile::remove just returns false.
void ImageService::forget(const QString& path) {
    QFile::remove(path);
    temporaryFiles_.remove(path);
}

// May return the caller's own path, when that file already fits, or a temporary one that the
// caller later passes to cleanupTempFile.
QCoro::Task<QString> ImageService::processImage(QString path) {
    const QString type = imageMimeType(path);
    if (type != kJpeg && type != kPng && type != kBmp) {
        throw ValidationException(QStringLiteral("不支持的图片格式，目前支持 PNG、JPG 和 BMP"));
    }
    QString file = path;
    const bool converted = type == kBmp;
    if (converted) {
        auto converting = convertBmp(path);
        file = co_await std::move(converting);
    }
    if (fileSize(file) <= kMaximumUploadBytes) {
        co_return file;
    }
    try {
        auto compressing = compress(file);
        QString compressed = co_await std::move(compressing);
        // The converted JPEG was an intermediate, so it is removed once the compressed file
        // exists, and also on failure. The user's original is never passed to forget.
        if (converted) {
            forget(file);
        }
        co_return compressed;
    } catch (...) {
        if (converted) {
            forget(file);
        }
        throw;
    }
}

QCoro::Task<QString> ImageService::convertBmp(QString source) {
    const QString output = planTemporaryFile(source);
    try {
        auto converting = runBlocking([source, output] {
            const QImage image = QImageReader(source).read();
            if (image.isNull()) {
                throw ValidationException(QStringLiteral("无法读取该 BMP 图片，请确认文件未损坏"));
            }
            if (!writeJpeg(image, output, 90)) {
                throw ProcessingException(QStringLiteral("BMP 图片转换失败: FileSystemException: Cannot write file, "
                                                         "path = '") +
                                          output + QLatin1Char('\''));
            }
        });
        co_await std::move(converting);
        // Zero or -1 means there is no usable output, even though the write reported success.
        if (fileSize(output) <= 0) {
            throw ValidationException(QStringLiteral("无法读取该 BMP 图片，请确认文件未损坏"));
        }
        co_return output;
    } catch (...) {
        forget(output);
        throw;
    }
}

QCoro::Task<QString> ImageService::compress(QString source) {
    const QString output = planTemporaryFile(source);
    try {
        // The dimensions come first because runLadder needs them to decide which steps resize.
        auto measuring = runBlocking([source] {
            QImageReader reader(source);
            reader.setAutoTransform(false);
            const QSize size = reader.size();
            if (!size.isValid() || !reader.canRead()) {
                throw ProcessingException(QStringLiteral("图片压缩失败：无法读取图片"));
            }
            return size;
        });
        const QSize size = co_await std::move(measuring);
        auto encoding = runBlocking([source, output, size] {
            const std::optional<QByteArray> bytes = runLadder(source, size);
            if (!bytes) {
                return false;
            }
            if (writeFileAtomically(output, *bytes)) {
                throw ProcessingException(QStringLiteral("图片压缩失败: 无法写入压缩文件"));
            }
            return true;
        });
        if (co_await std::move(encoding)) {
            co_return output;
        }
        throw ProcessingException(QStringLiteral("图片文件过大，即使压缩后仍超过1MB限制"));
    } catch (const ProcessingException&) {
        // This exception already carries its final message and is rethrown unchanged; the next
        // clause wraps other standard exceptions into the same type.
        forget(output);
        throw;
    } catch (const std::exception& error) {
        forget(output);
        throw ProcessingException(QStringLiteral("图片压缩失败: ") + errorText(error));
    }
}

QCoro::Task<std::optional<QString>> ImageService::pickFromGallery() {
    auto picking = pickMultipleFromGallery(1);
    const QStringList picked = co_await std::move(picking);
    co_return picked.isEmpty() ? std::nullopt : std::optional(picked.first());
}

QCoro::Task<QStringList> ImageService::pickMultipleFromGallery(int limit) {
    if (limit <= 0) {
        co_return {};
    }
    try {
        // The retrieval must finish before its error and files are read. Taking the error clears
        // it, so it stops one pick, and any recovered files stay queued for the next.
        auto initializing = recovery_->initialize();
        co_await std::move(initializing);
        if (const std::optional<QString> error = recovery_->takeRecoveryError()) {
            throw CacheException(QStringLiteral("恢复上次选择的图片失败: ") + *error);
        }
        const QStringList recovered = recovery_->takeRecoveredFiles(limit);
        // Recovered files are returned without opening the picker, even when there are fewer than
        // limit: with limit 5 and 2 queued, 2 come back.
        if (!recovered.isEmpty()) {
            co_return recovered;
        }
        if (limit == 1) {
            auto picking = picker_->pickImage();
            const std::optional<QString> one = co_await std::move(picking);
            co_return one ? QStringList{*one} : QStringList{};
        }
        auto picking = picker_->pickMultiImage(limit);
        const QStringList many = co_await std::move(picking);
        co_return many.mid(0, limit);
    } catch (const std::exception& error) {
        throw CacheException(QStringLiteral("选择图片失败: ") + errorText(error));
    }
}

void ImageService::cleanupTempFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // processImage may hand back the user's original, which is not in the set; this test keeps it
    // from being deleted.
    if (!temporaryFiles_.contains(absolute)) {
        return;
    }
    QFile::remove(absolute);
    temporaryFiles_.remove(absolute);
}

void ImageService::cleanupTempFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        cleanupTempFile(path);
    }
}

}  // namespace verdane
