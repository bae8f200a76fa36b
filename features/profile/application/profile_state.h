#pragma once
// What the profile page, the avatars and the membership display show of the
// signed-in user's profile.
#include "core/error/failure.h"
#include "features/profile/domain/entities/user_profile.h"

#include <QString>

#include <optional>

namespace verdane {

namespace profileOutcome {
inline const QString profileUpdated = QStringLiteral("profile_update_success");
inline const QString bioUpdated = QStringLiteral("profile_bio_update_success");
inline const QString avatarUploaded = QStringLiteral("profile_avatar_upload_success");
}  // namespace profileOutcome

struct ProfileState {
    // An explicit load or update runs.
    bool isLoading = false;
    // An avatar upload runs.
    bool isUploading = false;
    std::optional<UserProfile> userProfile;
    // A ServerFailure or an UnexpectedFailure, until the page clears it.
    std::optional<Failure> failure;
    // A key of profileOutcome, until the page clears it.
    std::optional<QString> successMessage;
    // The signed URL of the image of the profile's avatar name.
    std::optional<QString> avatarUrl;

    bool operator==(const ProfileState&) const = default;
    QString toString() const;
};

}  // namespace verdane
