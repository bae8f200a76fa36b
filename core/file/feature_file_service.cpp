/*
 * Moves user-chosen files between disk and memory, with the disk work done on a worker. A dialog
 * supplies a path, the worker reads or writes it, and the awaiting coroutine passes on the result.
 * Reads share readLimited, which enforces a byte limit, and writes to a chosen path share
 * writeChosenFile. savePng differs: it hands its bytes to the platform channel and opens no dialog
 * here. Cancelling a dialog ends an operation quietly, while a failed read or write surfaces as an
 * exception.
 */
#include "core/file/feature_file_service.h"

#include "core/file/utf8_text.h"
#include "core/network/upload/file_system_exception.h"
#include "core/platform/blocking_work.h"
#include "core/storage/atomic_file_write.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace verdane {
namespace {

const QString kTooLarge = QStringLiteral("配置文件超过 2 MiB");

// Throws FormatException with the text tooLarge once the file is known to exceed limit; exactly
// limit bytes are accepted. It blocks, so callers run it inside runBlocking.
QByteArray readLimited(const QString& path, qint64 limit, const QString& tooLarge) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemException(QStringLiteral("Cannot open file"), path);
    }
    const qint64 expected = file.size();
    if (expected > limit) {
        throw FormatException(tooLarge);
    }
    // Read in place, chunk by chunk, into room for the size the file had when it
    // was opened and one byte more: the bytes are copied once, and a file that
    // grows while it is read stops at the limit.
    QByteArray bytes(qsizetype(expected) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    constexpr qint64 kChunk = 64 * 1024;
    while (true) {
        // A full buffer must grow before the next read, because a request for zero bytes would
        // return 0 and look like the end of the file. Here size lies between 1 and limit, so the
        // new size is larger. With limit 100 and 60 bytes read, min(120, 101) gives 101, which
        // leaves room for the one byte that proves a file too long.
        if (size == bytes.size()) {
            bytes.resize(qsizetype(std::min(2 * qint64(size), limit + 1)));
        }
        const qint64 read = file.read(bytes.data() + size, std::min(kChunk, qint64(bytes.size() - size)));
        if (read < 0) {
            throw FileSystemException(QStringLiteral("Cannot read file"), path);
        }
        if (read == 0) {
            break;
        }
        size += qsizetype(read);
        if (size > limit) {
            throw FormatException(tooLarge);
        }
    }
    // Drops the spare room, whose bytes were never initialized.
    bytes.resize(size);
    return bytes;
}

}  // namespace

FeatureFileService::FeatureFileService(std::shared_ptr<FileDialogs> dialogs, PlatformChannel features)
    : dialogs_(std::move(dialogs)), features_(std::move(features)) {}

QCoro::Task<std::optional<QByteArray>> FeatureFileService::pickConfiguration() {
    auto choosing = dialogs_->openFile(
        {FileTypeGroup{QStringLiteral("JSON"), {QStringLiteral("application/json")}, {QStringLiteral("json")}}});
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) {
        co_return std::nullopt;
    }
    auto reading = readConfigurationFile(*path);
    co_return co_await std::move(reading);
}

QCoro::Task<QByteArray> FeatureFileService::readConfigurationFile(QString path) {
    // Read and checked off the UI thread: a configuration may be 2 MiB of text.
    auto reading = runBlocking([path] {
        QByteArray bytes = readLimited(path, kMaximumConfigurationBytes, kTooLarge);
        // Tested on the raw bytes, before checkedUtf8Text drops a byte-order mark.
        if (bytes.isEmpty()) {
            throw FormatException(QStringLiteral("配置文件不能为空"));
        }
        std::optional<QByteArray> text = checkedUtf8Text(std::move(bytes));
        if (!text) {
            throw FormatException(QStringLiteral("Unexpected extension byte"));
        }
        return std::move(*text);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<bool> FeatureFileService::savePng(QByteArray bytes) {
    auto calling = features_.invokeMethod(QStringLiteral("savePng"), QVariantMap{{QStringLiteral("bytes"), bytes}});
    const QVariant answer = co_await std::move(calling);
    // toBool also converts text and numbers, so the type is checked first: the string "true", or
    // no answer at all, gives false.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}

QCoro::Task<> FeatureFileService::sharePng(QByteArray bytes, QString suggestedName) {
    auto choosing =
        dialogs_->saveFile(suggestedName, {FileTypeGroup{QStringLiteral("PNG"), {}, {QStringLiteral("png")}}});
    const std::optional<QString> path = co_await std::move(choosing);
    if (path) {
        auto writing = writeChosenFile(*path, bytes);
        co_await std::move(writing);
    }
}

QCoro::Task<bool> FeatureFileService::saveJpeg(QByteArray bytes, QString suggestedName) {
    auto choosing = dialogs_->saveFile(
        suggestedName, {FileTypeGroup{QStringLiteral("JPEG"), {}, {QStringLiteral("jpg"), QStringLiteral("jpeg")}}});
    const std::optional<QString> path = co_await std::move(choosing);
    // Cancelling is the one case that gives false; a failed write leaves as the exception from
    // writeChosenFile.
    if (!path) {
        co_return false;
    }
    auto writing = writeChosenFile(*path, bytes);
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<std::optional<PickedAttachment>> FeatureFileService::pickMessageAttachment() {
    auto choosing = dialogs_->openFile({});
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) {
        co_return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("单个附件需在 10 MiB 以内");
    auto reading =
        runBlocking([path = *path, tooLarge] { return readLimited(path, kMaximumAttachmentBytes, tooLarge); });
    QByteArray bytes = co_await std::move(reading);
    // Just the last path component is kept, so the attachment does not carry the user's folder
    // names.
    co_return PickedAttachment{std::move(bytes), QFileInfo(*path).fileName()};
}

QCoro::Task<> FeatureFileService::saveMessageAttachment(QByteArray bytes, QString fileName) {
    auto choosing = dialogs_->saveFile(cleanFileName(fileName), {});
    const std::optional<QString> path = co_await std::move(choosing);
    if (path) {
        auto writing = writeChosenFile(*path, bytes);
        co_await std::move(writing);
    }
}

// Replaces one character by one, so the length stays the same: "a/b.txt" becomes "a_b.txt", and an
// empty name stays empty.
QString FeatureFileService::cleanFileName(const QString& name) {
    QString cleaned = name;
    for (QChar& c : cleaned) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 32) {
            c = QLatin1Char('_');
        }
    }
    return cleaned;
}

// The lambda holds its own copies of path and bytes, so the worker does not depend on the caller's
// objects. The result of writeFileAtomically tests true on failure, hence the throw inside the if.
QCoro::Task<> writeChosenFile(QString path, QByteArray bytes) {
    auto writing = runBlocking([path, bytes] {
        if (writeFileAtomically(path, bytes, FileAccess::asCreated)) {
            throw FileSystemException(QStringLiteral("Cannot write file"), path);
        }
    });
    co_await std::move(writing);
}

}  // namespace verdane
