#pragma once
// The device's copy of one user's last known profile and of the signed URL of
// that user's avatar. Every failure is a CacheException.
#include "features/profile/domain/entities/user_profile.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

class ProfileLocalDatasource {
public:
    virtual ~ProfileLocalDatasource() = default;
    virtual QCoro::Task<std::optional<UserProfile>> getCachedProfile() = 0;
    // None when no URL is kept or the kept one may no longer be shown (then it is removed).
    virtual QCoro::Task<std::optional<QString>> getCachedAvatarUrl() = 0;
    virtual QCoro::Task<> cacheProfile(UserProfile profile) = 0;
    virtual QCoro::Task<> cacheAvatarUrl(QString url) = 0;
    virtual QCoro::Task<> clearCachedAvatarUrl() = 0;
};

}  // namespace verdane
