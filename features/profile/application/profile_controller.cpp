/*
 * Keeps a profile, its avatar URL and the progress and outcome of edits in one ProfileState.
 * Construction starts a load that shows the cached copy and then asks the service. Profiles from
 * the service or a daily reward pass through applyUserProfile, which sets the state, writes the
 * cache and decides whether an avatar URL must be requested. avatarGeneration_ and
 * shownAvatarName_ let it drop late URLs and spare repeated requests. Edits are sent first and
 * followed by a full reload. Coroutines copy the services they use and test a guard after an await
 * before they touch members.
 */
#include "features/profile/application/profile_controller.h"

#include "core/error/platform_errors.h"
#include "core/file/image_service.h"
#include "core/network/upload/avatar_file_service.h"
#include "core/platform/logging.h"
#include "features/profile/domain/profile_local_datasource.h"
#include "features/profile/infrastructure/user_api_service.h"

namespace verdane {
namespace {

// An empty name counts as no avatar, the same as a missing one.
bool hasAvatar(const UserProfile& profile) { return profile.avatarName && !profile.avatarName->isEmpty(); }

Failure unexpectedFailure(const QString& prefix) {
    // Must be called inside a catch block, since the text comes from the exception being handled.
    return UnexpectedFailure{.message = prefix + errorText(std::current_exception()), .exception = {}};
}

}  // namespace

ProfileController::ProfileController(std::shared_ptr<UserApiService> api, std::shared_ptr<ProfileLocalDatasource> cache,
                                     std::shared_ptr<AvatarFileService> avatars, std::shared_ptr<ImageService> images)
    : StateNotifier<ProfileState>(ProfileState{}),
      api_(std::move(api)),
      cache_(std::move(cache)),
      avatars_(std::move(avatars)),
      images_(std::move(images)) {
    // Started in the body, after the services the coroutine copies have been set.
    tasks_.start(loadCachedProfile());
}

QString ProfileController::userId() const { return api_->expectedUserId(); }

QCoro::Task<> ProfileController::loadCachedProfile() {
    const auto self = guardOf(this);
    const std::shared_ptr<ProfileLocalDatasource> cache = cache_;
    try {
        auto reading = cache->getCachedProfile();
        const std::optional<UserProfile> cached = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        if (cached) {
            // Shown before the URL is read, so the profile doesn't wait for the second cache
            // access.
            update([&](ProfileState& state) { state.userProfile = *cached; });
            auto readingUrl = cache->getCachedAvatarUrl();
            const std::optional<QString> url = co_await std::move(readingUrl);
            if (!self) {
                co_return;
            }
            if (url) {
                update([&](ProfileState& state) { state.avatarUrl = *url; });
                // Recording which avatar the cached URL belongs to lets the refresh below keep it
                // when the service reports the same name.
                shownAvatarName_ = cached->avatarName;
            }
        }
    } catch (const std::exception& error) {
        // An unreadable cache is just logged; the service is still asked below.
        qCDebug(lcFeatures) << "Cached profile unreadable:" << errorText(error);
    }
    if (!self) {
        co_return;
    }
    auto refreshing = silentRefreshProfile();
    co_await std::move(refreshing);
}

QCoro::Task<> ProfileController::silentRefreshProfile() {
    const auto self = guardOf(this);
    const std::shared_ptr<UserApiService> api = api_;
    try {
        auto asking = api->getUserInfo();
        ApiResponse<UserProfile> answer = co_await std::move(asking);
        // A refused answer leaves the state as it is, and so does a failed request: the user sees
        // the cached profile and no error.
        if (!self || answer.code != 200 || !answer.data) {
            co_return;
        }
        auto applying = applyUserProfile(std::move(*answer.data));
        co_await std::move(applying);
    } catch (...) {
    }
}

// Without isLoading the loading flag stays untouched, which the silent refreshes rely on; passing
// false ends the loading in the same update that shows the profile. An exception from the cache
// reaches the caller, by which time the state already holds the new profile.
QCoro::Task<> ProfileController::applyUserProfile(UserProfile profile, std::optional<bool> isLoading) {
    const auto self = guardOf(this);
    const std::shared_ptr<ProfileLocalDatasource> cache = cache_;
    const bool withAvatar = hasAvatar(profile);
    // Read before the update, which may clear the URL.
    const bool urlWasShown = state().avatarUrl.has_value();
    update([&](ProfileState& state) {
        state.userProfile = profile;
        if (isLoading) {
            state.isLoading = *isLoading;
        }
        // A removed avatar disappears together with the old profile data; a changed one keeps the
        // old URL until the new one arrives.
        if (!withAvatar) {
            state.avatarUrl.reset();
        }
    });
    auto caching = cache->cacheProfile(profile);
    co_await std::move(caching);
    if (!self) {
        co_return;
    }
    if (!withAvatar) {
        // Raising the generation makes a URL request still under way stale, so its answer can't
        // bring back the removed avatar.
        ++avatarGeneration_;
        shownAvatarName_.reset();
        auto clearing = cache->clearCachedAvatarUrl();
        co_await std::move(clearing);
        co_return;
    }
    // With "a.png" shown, a profile naming "a.png" needs no request, while "b.png" does. The name
    // alone isn't enough: without a shown URL it is requested again.
    if (urlWasShown && shownAvatarName_ == profile.avatarName) {
        co_return;
    }
    // Runs as its own task, so callers don't wait for the URL before they report their result.
    tasks_.start(loadAvatarUrl(*profile.avatarName));
}

QCoro::Task<> ProfileController::loadAvatarUrl(QString avatarName) {
    const auto self = guardOf(this);
    // Two requests may overlap: if the first took 4 and the second 5, the answer to the first
    // finds 5 and is dropped, whichever arrives first.
    const int generation = ++avatarGeneration_;
    const std::shared_ptr<AvatarFileService> avatars = avatars_;
    const std::shared_ptr<ProfileLocalDatasource> cache = cache_;
    try {
        auto asking = avatars->getAvatarUrl(avatarName);
        const QString url = co_await std::move(asking);
        // The profile is compared as well, because it may name another avatar before the request
        // for that one has raised the generation.
        if (!self || avatarGeneration_ != generation || !state().userProfile ||
            state().userProfile->avatarName != avatarName) {
            co_return;
        }
        shownAvatarName_ = avatarName;
        update([&](ProfileState& state) { state.avatarUrl = url; });
        auto caching = cache->cacheAvatarUrl(url);
        co_await std::move(caching);
    } catch (const std::exception& error) {
        // A failure leaves shownAvatarName_ as it was, so the next profile with this new name asks
        // again.
        qCDebug(lcFeatures) << "加载头像失败:" << errorText(error);
    }
}

QCoro::Task<> ProfileController::loadUserProfile() {
    const auto self = guardOf(this);
    const std::shared_ptr<UserApiService> api = api_;
    // A success message is left alone here; the methods that edit the profile clear it themselves.
    update([](ProfileState& state) {
        state.isLoading = true;
        state.failure.reset();
    });
    try {
        auto asking = api->getUserInfo();
        ApiResponse<UserProfile> answer = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (answer.code != 200 || !answer.data) {
            update([&](ProfileState& state) {
                state.isLoading = false;
                state.failure = ServerFailure{.message = answer.message, .code = std::nullopt};
            });
            co_return;
        }
        // Passing false ends the loading in one update with the new profile, so no state shows the
        // new data as still loading.
        auto applying = applyUserProfile(std::move(*answer.data), false);
        co_await std::move(applying);
    } catch (...) {
        if (self) {
            // Built before the update, while the exception is still the current one.
            const Failure failure = unexpectedFailure(QStringLiteral("加载用户资料失败: "));
            update([&](ProfileState& state) {
                state.isLoading = false;
                state.failure = failure;
            });
        }
    }
}

// Like the silent refresh, it touches neither the loading flag nor the failure, but it tells the
// caller whether the profile was applied. False covers a refused answer, an exception and a
// controller that went away during the request or the cache write.
QCoro::Task<bool> ProfileController::refreshFromSignal() {
    const auto self = guardOf(this);
    const std::shared_ptr<UserApiService> api = api_;
    try {
        auto asking = api->getUserInfo();
        ApiResponse<UserProfile> answer = co_await std::move(asking);
        if (!self || answer.code != 200 || !answer.data) {
            co_return false;
        }
        auto applying = applyUserProfile(std::move(*answer.data));
        co_await std::move(applying);
        co_return bool(self);
    } catch (...) {
        co_return false;
    }
}

// Takes a profile the caller already has, so no request is made. Old outcomes are cleared first,
// and a loading flag still set is ended.
QCoro::Task<> ProfileController::applyDailyRewardProfile(UserProfile profile) {
    const auto self = guardOf(this);
    update([](ProfileState& state) {
        state.failure.reset();
        state.successMessage.reset();
    });
    try {
        auto applying = applyUserProfile(std::move(profile), false);
        co_await std::move(applying);
    } catch (const std::exception& error) {
        // The profile is in the state before the cache is written, so a failed write costs just
        // the stored copy and is logged.
        qCDebug(lcFeatures) << "Daily reward profile not cached:" << errorText(error);
    }
}

QCoro::Task<> ProfileController::updateProfile(ProfileUpdate change) {
    const auto self = guardOf(this);
    const std::shared_ptr<UserApiService> api = api_;
    update([](ProfileState& state) {
        state.isLoading = true;
        state.failure.reset();
        state.successMessage.reset();
    });
    try {
        // Preferences and privacy settings are left unset in this request.
        const UpdateProfileRequest request{.username = change.username,
                                           .email = change.email,
                                           .avatarName = change.avatarName,
                                           .birthDate = change.birthDate,
                                           .gender = change.gender,
                                           .location = change.location,
                                           .occupation = change.occupation,
                                           .selfIntroduction = change.selfIntroduction,
                                           .education = change.education,
                                           .interests = change.interests,
                                           .currentFocus = change.currentFocus,
                                           .preferences = std::nullopt,
                                           .privacySettings = std::nullopt};
        auto sending = api->updateProfile(request);
        const ApiResponse<Json> answer = co_await std::move(sending);
        if (!self) {
            co_return;
        }
        if (answer.code != 200) {
            update([&](ProfileState& state) {
                state.isLoading = false;
                state.failure = ServerFailure{.message = answer.message, .code = std::nullopt};
            });
            co_return;
        }
        // The answer to the update isn't used as a profile; the service is asked for the stored
        // one. loadUserProfile puts its own failure into the state instead of throwing.
        auto reloading = loadUserProfile();
        co_await std::move(reloading);
        if (!self) {
            co_return;
        }
        update([&](ProfileState& state) {
            state.isLoading = false;
            // The avatar upload turns this message off because it sets one of its own.
            state.successMessage =
                change.showSuccessMessage ? std::optional<QString>(profileOutcome::profileUpdated) : std::nullopt;
        });
    } catch (...) {
        if (self) {
            const Failure failure = unexpectedFailure(QStringLiteral("更新资料失败: "));
            update([&](ProfileState& state) {
                state.isLoading = false;
                state.failure = failure;
            });
        }
    }
}

// Follows the same steps as updateProfile through a separate service call: send, stop on a
// refusal, reload, then report.
QCoro::Task<> ProfileController::updateBio(QString bio) {
    const auto self = guardOf(this);
    const std::shared_ptr<UserApiService> api = api_;
    update([](ProfileState& state) {
        state.isLoading = true;
        state.failure.reset();
        state.successMessage.reset();
    });
    try {
        auto sending = api->updateBio(UpdateBioRequest{.bio = bio});
        const ApiResponse<Json> answer = co_await std::move(sending);
        if (!self) {
            co_return;
        }
        if (answer.code != 200) {
            update([&](ProfileState& state) {
                state.isLoading = false;
                state.failure = ServerFailure{.message = answer.message, .code = std::nullopt};
            });
            co_return;
        }
        auto reloading = loadUserProfile();
        co_await std::move(reloading);
        if (!self) {
            co_return;
        }
        // Set after the reload, so the message appears once the new profile has been fetched and
        // not while it is still loading.
        update([](ProfileState& state) {
            state.isLoading = false;
            state.successMessage = profileOutcome::bioUpdated;
        });
    } catch (...) {
        if (self) {
            const Failure failure = unexpectedFailure(QStringLiteral("更新简介失败: "));
            update([&](ProfileState& state) {
                state.isLoading = false;
                state.failure = failure;
            });
        }
    }
}

QCoro::Task<> ProfileController::pickAndUploadAvatar() {
    const auto self = guardOf(this);
    const std::shared_ptr<ImageService> images = images_;
    const std::shared_ptr<AvatarFileService> avatars = avatars_;
    // Taken before the first await, so the upload is made for the user who opened the picker.
    const QString userId = api_->expectedUserId();
    try {
        auto picking = images->pickFromGallery();
        const std::optional<QString> picked = co_await std::move(picking);
        // A cancelled choice ends here with the state unchanged.
        if (!self || !picked) {
            co_return;
        }
        // Set after the choice, so no upload progress shows while the gallery is open.
        update([](ProfileState& state) {
            state.isUploading = true;
            state.failure.reset();
        });
        auto processing = images->processImage(*picked);
        const QString file = co_await std::move(processing);
        if (!self) {
            co_return;
        }
        auto uploading = avatars->uploadAvatar(file, userId);
        const AvatarUploadResponse uploaded = co_await std::move(uploading);
        // Cleaned up before the guard is tested, so the file is removed after the upload even if
        // the controller has gone; the local copy of the service makes that possible. The
        // isTemporary test spares a file that isn't a temporary one.
        if (images->isTemporary(file)) {
            images->cleanupTempFile(file);
        }
        if (!self) {
            co_return;
        }
        // The upload yields an object name, which becomes the user's avatar through the normal
        // profile update; the reload in there then leads to the request for its URL.
        auto saving = updateProfile({.avatarName = uploaded.objectName, .showSuccessMessage = false});
        co_await std::move(saving);
        if (!self) {
            co_return;
        }
        update([](ProfileState& state) {
            state.isUploading = false;
            state.successMessage = profileOutcome::avatarUploaded;
        });
    } catch (...) {
        if (self) {
            const Failure failure = unexpectedFailure(QStringLiteral("上传头像失败: "));
            update([&](ProfileState& state) {
                state.isUploading = false;
                state.failure = failure;
            });
        }
    }
}

// Clears the message alone; a failure stays until clearError or the next operation that resets it.
void ProfileController::clearSuccessMessage() {
    update([](ProfileState& state) { state.successMessage.reset(); });
}

void ProfileController::clearError() {
    update([](ProfileState& state) { state.failure.reset(); });
}

}  // namespace verdane
