/*
 * Copies attached images into a folder of the account, deletes them there and clears copies that
 * are no longer needed. The file work runs through runBlocking on captured copies of the
 * arguments. The queue store notes dropped paths in a clean-up collection; cleanReleased later
 * deletes those files and then their notes. OfflineAccountImages binds retain and remove to one
 * user id.
 */
#include "features/offline_records/infrastructure/offline_image_store.h"

#include "core/database/account_document_store.h"
#include "core/error/platform_errors.h"
#include "core/platform/app_folders.h"
#include "core/network/upload/file_system_exception.h"
#include "core/platform/blocking_work.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace verdane {
namespace {

QStringList offlineImagePathComponents(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

void removeOfflineImageFiles(const QString& folder, const QStringList& paths) {
    for (const QString& path : paths) {
        if (OfflineImageStore::liesInside(folder, path)) {
            QFile::remove(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        }
    }
}

}  // namespace

QString OfflineImageStore::folderFor(const QString& userId) {
    // Base64url text has no slash, so a user id such as a/b still gives a single folder name
    // instead of a nested path.
    const QString name = QString::fromLatin1(userId.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
    return QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("offline-images/") + name);
}

bool OfflineImageStore::liesInside(const QString& folder, const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    // Whole components are compared after ".." is resolved, not text prefixes. For the folder
    // /x/ab, /x/abc/1.png differs in the second component, /x/ab/../c.png becomes /x/c.png, and
    // the folder itself fails the size test.
    const QStringList base = offlineImagePathComponents(folder);
    const QStringList target = offlineImagePathComponents(path);
    return target.size() > base.size() && target.mid(0, base.size()) == base;
}

QCoro::Task<QStringList> OfflineImageStore::retain(QString userId, QStringList files) {
    const QString folder = folderFor(userId);
    return runBlocking([folder, files] {
        if (!QDir().mkpath(folder)) {
            throw FileSystemException(QStringLiteral("无法创建离线图片目录"), folder);
        }
        QStringList copies;
        for (const QString& file : files) {
            const QString suffix = QFileInfo(file).suffix().toLower();
            // photo.JPG becomes a UUID followed by .jpg; a file without a suffix gets no dot.
            const QString name =
                QUuid::createUuid().toString(QUuid::WithoutBraces) + (suffix.isEmpty() ? QString() : "." + suffix);
            const QString copy = QDir(folder).filePath(name);
            if (!QFile::copy(file, copy)) {
                removeOfflineImageFiles(folder, copies);
                throw FileSystemException(QStringLiteral("无法保存图片副本"), file);
            }
            copies.push_back(copy);
        }
        return copies;
    });
}

QCoro::Task<> OfflineImageStore::remove(QString userId, QStringList paths) {
    const QString folder = folderFor(userId);
    return runBlocking([folder, paths] { removeOfflineImageFiles(folder, paths); });
}

QCoro::Task<> OfflineImageStore::cleanReleased(std::shared_ptr<OfflineQueueStore> queue) {
    const QString userId = queue->userId();
    AccountDocumentStore documents(queue->database(), userId);
    auto listing = documents.list(localImageCleanupCollection);
    const std::vector<Json> released = co_await std::move(listing);
    auto reading = queue->list();
    const std::vector<OfflineOperation> operations = co_await std::move(reading);
    for (const Json& document : released) {
        if (!document.contains("path") || !document["path"].is_string()) {
            throw FormatException(QStringLiteral("图片清理记录缺少路径"));
        }
        const QString path = json::toQt(document["path"].get<std::string>());
        // A path noted as released may still be listed by a queued operation; its file and its
        // note then both stay for a later call.
        const bool used = std::any_of(operations.begin(), operations.end(), [&path](const OfflineOperation& operation) {
            return operation.attachments.contains(path);
        });
        if (used) {
            continue;
        }
        // The file goes before its note: if the work stops in between, the note remains and a
        // later call tries again. In the other order the file would stay with nothing pointing to
        // it.
        auto removing = remove(userId, {path});
        co_await std::move(removing);
        auto forgetting = documents.remove(localImageCleanupCollection, path);
        co_await std::move(forgetting);
    }
}

QCoro::Task<QStringList> OfflineAccountImages::retain(QStringList files) {
    auto retaining = OfflineImageStore::retain(userId_, std::move(files));
    co_return co_await std::move(retaining);
}

QCoro::Task<> OfflineAccountImages::remove(QStringList paths) {
    auto removing = OfflineImageStore::remove(userId_, std::move(paths));
    co_await std::move(removing);
}

}  // namespace verdane
