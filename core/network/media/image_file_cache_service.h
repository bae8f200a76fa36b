#pragma once
// Action images kept as files in "verdane_images" under the documents folder,
// indexed in the database's image cache table, so they show offline. Made
// for one user; the container makes a new one when the user changes.
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace verdane {

class AppDatabase;
class FileApiService;

class ImageFileCacheService {
public:
    // `folder` is the cache folder; "verdane_images" in the documents folder when empty.
    ImageFileCacheService(std::shared_ptr<AppDatabase> database, std::shared_ptr<FileApiService> files, QString userId,
                          QString folder = {});

    QString cacheKeyFor(const QString& objectName) const;
    // The file's path, downloading it when needed; nullopt when it cannot be had. Never fails.
    QCoro::Task<std::optional<QString>> getImageFile(QString objectName);
    // Only the names whose file is already on disk; never downloads.
    QCoro::Task<QMap<QString, QString>> getExistingImageFiles(QStringList objectNames);

    static QString fileNameFor(const QString& cacheKey);

private:
    QString folder() const;
    QCoro::Task<QString> download(QString objectName, QString key);

    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<FileApiService> files_;
    QString userId_;
    QString folder_;
};

}  // namespace verdane
