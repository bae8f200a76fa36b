#pragma once
// The signed-in user's profile in the client: the cached profile shows at
// once, a silent read from the service follows; explicit loads and updates
// report through the state (a failure or an outcome key), never by throwing.
// The avatar's signed URL follows the profile's avatar name; a generation
// counter drops the answer of an avatar load that a newer profile outdated.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/application/profile_state.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class AvatarFileService;
class ImageService;
class ProfileLocalDatasource;
class UserApiService;

// The named texts of an update; none leaves a field as it is.
struct ProfileUpdate {
    std::optional<QString> username;
    std::optional<QString> email;
    std::optional<QString> avatarName;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<QString> location;
    std::optional<QString> occupation;
    std::optional<QString> selfIntroduction;
    std::optional<QString> education;
    std::optional<QString> interests;
    std::optional<QString> currentFocus;
    bool showSuccessMessage = true;
};

class ProfileController : public StateNotifier<ProfileState> {
    Q_OBJECT
public:
    // Starts showing the cached profile at once (without waiting).
    ProfileController(std::shared_ptr<UserApiService> api, std::shared_ptr<ProfileLocalDatasource> cache,
                      std::shared_ptr<AvatarFileService> avatars, std::shared_ptr<ImageService> images);

    QCoro::Task<> loadUserProfile();
    // A silent read for outside signals; true when a profile was applied and the controller lives.
    QCoro::Task<bool> refreshFromSignal();
    // The profile that came back with a daily-reward claim.
    QCoro::Task<> applyDailyRewardProfile(UserProfile profile);
    QCoro::Task<> updateProfile(ProfileUpdate update);
    QCoro::Task<> updateBio(QString bio);
    QCoro::Task<> pickAndUploadAvatar();
    void clearSuccessMessage();
    void clearError();

    // The user the services act for.
    QString userId() const;

private:
    QCoro::Task<> loadCachedProfile();
    QCoro::Task<> silentRefreshProfile();
    QCoro::Task<> applyUserProfile(UserProfile profile, std::optional<bool> isLoading = std::nullopt);
    QCoro::Task<> loadAvatarUrl(QString avatarName);

    std::shared_ptr<UserApiService> api_;
    std::shared_ptr<ProfileLocalDatasource> cache_;
    std::shared_ptr<AvatarFileService> avatars_;
    std::shared_ptr<ImageService> images_;
    int avatarGeneration_ = 0;
    std::optional<QString> shownAvatarName_;
    OwnedTasks tasks_;
};

}  // namespace verdane
