#pragma once
// The profile cache in the key-value store, three keys per user:
// "user_<id>_cached_user_profile" (the profile's JSON text),
// "user_<id>_cached_avatar_url" and "user_<id>_cached_avatar_url_timestamp"
// (epoch milliseconds of the moment the URL was kept). A URL is kept only
// when it is on the media host and answered only while the media URL policy
// allows; a reader that finds only one of the two avatar keys clears both.
#include "core/network/media/media_url_policy.h"
#include "features/profile/domain/profile_local_datasource.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace verdane {

class StorageService;

class ProfileLocalDatasourceImpl : public ProfileLocalDatasource {
public:
    ProfileLocalDatasourceImpl(std::shared_ptr<StorageService> storage, QString userId, MediaUrlPolicy policy,
                               std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); });

    QCoro::Task<std::optional<UserProfile>> getCachedProfile() override;
    QCoro::Task<std::optional<QString>> getCachedAvatarUrl() override;
    QCoro::Task<> cacheProfile(UserProfile profile) override;
    QCoro::Task<> cacheAvatarUrl(QString url) override;
    QCoro::Task<> clearCachedAvatarUrl() override;

    QString profileKey() const;
    QString avatarUrlKey() const;
    QString avatarUrlTimestampKey() const;

private:
    std::shared_ptr<StorageService> storage_;
    QString userId_;
    MediaUrlPolicy policy_;
    std::function<QDateTime()> clock_;
};

}  // namespace verdane
