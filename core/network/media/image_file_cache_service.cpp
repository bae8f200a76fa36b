/*
 * Keeps downloaded images as files in one folder, with a database row per user and object that
 * points to the file. A request is served from the row while its file exists; otherwise the stale
 * row goes and the image is fetched through a signed URL, written to disk and indexed. The single
 * lookup turns failures into an empty result, while the batch lookup only reports files already
 * there and never downloads.
 */
#include "core/network/media/image_file_cache_service.h"

#include "core/database/app_database.h"
#include "core/error/app_exceptions.h"
#include "core/network/http/platform_client.h"
#include "core/network/upload/file_api_service.h"
#include "core/network/upload/file_system_exception.h"
#include "core/platform/app_folders.h"
#include "core/platform/blocking_work.h"
#include "core/platform/local_time.h"
#include "core/platform/private_files.h"
#include "core/storage/atomic_file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace verdane {
namespace {

constexpr auto kTransferTimeout = std::chrono::seconds(30);

}  // namespace

ImageFileCacheService::ImageFileCacheService(std::shared_ptr<AppDatabase> database,
                                             std::shared_ptr<FileApiService> files, QString userId, QString folder)
    : database_(std::move(database)),
      files_(std::move(files)),
      userId_(std::move(userId)),
      folder_(std::move(folder)) {}

// For user 42, "a/b.png" gives "user_42::a/b.png". The database holds this key unaltered; only the
// file name is rewritten.
QString ImageFileCacheService::cacheKeyFor(const QString& objectName) const {
    return QStringLiteral("user_") + userId_ + QStringLiteral("::") + objectName;
}

// Replaces characters that file systems reserve, path separators included, so the name stays
// inside the folder: "user_42::a/b.png" becomes "user_42__a_b.png".
QString ImageFileCacheService::fileNameFor(const QString& cacheKey) {
    QString name = cacheKey;
    for (QChar& c : name) {
        if (QStringLiteral("<>:\"/\\|?*").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    return name;
}

QString ImageFileCacheService::folder() const {
    return folder_.isEmpty() ? QDir(AppFolders::documents()).filePath(QStringLiteral("verdane_images")) : folder_;
}

QCoro::Task<std::optional<QString>> ImageFileCacheService::getImageFile(QString objectName) {
    if (objectName.isEmpty()) {
        co_return std::nullopt;
    }
    const QString key = cacheKeyFor(objectName);
    try {
        ImageCacheTable& table = database_->imageCacheTable();
        auto looking = database_->selectOne(table, equals("image_name", key));
        const std::optional<ImageCacheEntity> row = co_await std::move(looking);
        // The row alone is not enough, since the file may have been deleted outside the program.
        if (row && QFileInfo::exists(row->localPath)) {
            // Without this inner try, a failed update would reach the outer catch and hide a file
            // that is there.
            try {
                auto touching = database_->update(table, ImageCacheTableCompanion{.lastAccessAt = localTime::now()},
                                                  equals("image_name", key));
                co_await std::move(touching);
            } catch (const std::exception&) {
                // The access time is only a hint.
            }
            co_return row->localPath;
        }
        // Removed before the download, so that a failed download does not leave a row pointing to
        // a missing file.
        if (row) {
            auto removing = database_->remove(table, equals("image_name", key));
            co_await std::move(removing);
        }
        auto downloading = download(objectName, key);
        // Awaited inside the try, so that what download throws ends here as an empty result.
        co_return co_await std::move(downloading);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Throws at the first step that fails. The order matters: the row is written last, once the file
// is known to exist.
QCoro::Task<QString> ImageFileCacheService::download(QString objectName, QString key) {
    auto asking = files_->getFileUrl(objectName);
    const QString url = co_await std::move(asking);
    if (url.isEmpty()) {
        throw ServerException(QStringLiteral("无法获取图片URL"));
    }
    // Creating the folder succeeds when it already exists, so the permissions are set again on
    // every download.
    const QString directory = folder();
    // The folder may lie in the user's shared Documents: only the user may look inside.
    if (!QDir().mkpath(directory) || !QFile::setPermissions(directory, kOwnerOnlyFolder)) {
        throw FileSystemException(QStringLiteral("Cannot create folder"), directory);
    }
    const QString path = QDir(directory).filePath(fileNameFor(key));
    HttpBaseOptions options;
    options.sendTimeout = kTransferTimeout;
    options.receiveTimeout = kTransferTimeout;
    // Asks for raw bytes, the form in which the check below expects the body.
    options.responseType = ResponseType::bytes;
    // A client made for this one transfer; it is closed on the failure path as well as after
    // success.
    const std::shared_ptr<HttpClient> client = createPlatformClient(options);
    HttpResponse response;
    try {
        auto fetching = client->get(url);
        response = co_await std::move(fetching);
    } catch (...) {
        client->close(true);
        throw ServerException(QStringLiteral("图片下载失败"));
    }
    client->close();
    // Points into response, which must therefore outlive the size taken for the row below.
    const auto* bytes = std::get_if<QByteArray>(&response.data);
    // Any status but 200 is refused, so an error page is not saved as an image.
    if (response.statusCode != 200 || bytes == nullptr) {
        throw ServerException(QStringLiteral("图片下载失败"));
    }
    // The work owns copies of the path and the bytes, so it does not lean on this coroutine's
    // variables.
    auto writing = runBlocking([path, content = *bytes] {
        // A true result means that writing failed.
        if (writeFileAtomically(path, content)) {
            throw FileSystemException(QStringLiteral("Cannot write file"), path);
        }
    });
    co_await std::move(writing);
    if (!QFileInfo::exists(path)) {
        throw ServerException(QStringLiteral("图片下载失败"));
    }
    // Replaces an existing row of the same key, so downloading an image twice leaves one entry.
    auto indexing = database_->insert(database_->imageCacheTable(),
                                      ImageCacheTableCompanion{.imageName = key,
                                                               .localPath = path,
                                                               .originalUrl = OptText(url),
                                                               .fileSize = qint64(bytes->size()),
                                                               .bucketType = QStringLiteral("actions")},
                                      InsertMode::insertOrReplace);
    co_await std::move(indexing);
    co_return path;
}

// Answers many names with one query. It does not touch access times or remove stale rows, and a
// database error reaches the caller.
QCoro::Task<QMap<QString, QString>> ImageFileCacheService::getExistingImageFiles(QStringList objectNames) {
    QStringList names;
    for (const QString& name : objectNames) {
        // Drops empty and repeated names: "a", "", "a", "b" leaves "a" and "b".
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    QMap<QString, QString> files;
    // Returns before the query, which would otherwise have no keys to look for.
    if (names.isEmpty()) {
        co_return files;
    }
    SqlArgs keys;
    QMap<QString, QString> nameOfKey;
    for (const QString& name : names) {
        keys.emplace_back(cacheKeyFor(name));
        // Rows carry the cache key, so this map leads back to the name the caller used.
        nameOfKey.insert(cacheKeyFor(name), name);
    }
    auto selecting = database_->select(database_->imageCacheTable(), Query{.where = isIn("image_name", keys)});
    const std::vector<ImageCacheEntity> rows = co_await std::move(selecting);
    for (const ImageCacheEntity& row : rows) {
        // A name whose file is gone is left out of the result, just like one without a row.
        if (!row.localPath.isEmpty() && QFileInfo::exists(row.localPath)) {
            files.insert(nameOfKey.value(row.imageName), row.localPath);
        }
    }
    co_return files;
}

}  // namespace verdane
