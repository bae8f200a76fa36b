#pragma once
// Signed URLs of media objects, kept per user in memory and in the key-value
// store only as long as their signature allows (MediaUrlPolicy), so views do
// not ask the service for every image and never show an expired URL.
#include "core/network/media/media_url_policy.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class FileApiService;
class StorageService;

class ImageCacheService {
public:
    using UserIdSource = std::function<std::optional<QString>()>;

    ImageCacheService(UserIdSource userId, std::shared_ptr<StorageService> storage,
                      std::shared_ptr<FileApiService> files, MediaUrlPolicy policy,
                      std::function<QDateTime()> clock = {});

    // A usable signed URL, or "" when none can be had. Never fails.
    QCoro::Task<QString> getImageUrl(QString objectName);
    // Only the names that got a URL.
    QCoro::Task<QMap<QString, QString>> preloadImageUrls(QStringList objectNames);

    // "user_<id>", or "guest" without a signed-in user.
    QString cacheScope() const;

private:
    struct CachedMediaUrl {
        QString url;
        QDateTime fetchedAt;
    };

    QDateTime now() const;

    UserIdSource userId_;
    std::shared_ptr<StorageService> storage_;
    std::shared_ptr<FileApiService> files_;
    MediaUrlPolicy policy_;
    std::function<QDateTime()> clock_;
    std::shared_ptr<QHash<QString, CachedMediaUrl>> memory_ = std::make_shared<QHash<QString, CachedMediaUrl>>();
};

}  // namespace verdane
