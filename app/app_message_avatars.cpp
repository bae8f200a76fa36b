/*
 * Provides the avatar widgets that message views ask for, one for the current user and one for a
 * partner. The partner's widget is returned at once, and a background task fills in its picture
 * when the address lookup succeeds.
 */
#include "app/app_message_avatars.h"

#include "core/di/container_wiring.h"
#include "core/di/guard.h"
#include "core/network/upload/avatar_file_service.h"
#include "core/platform/container_tasks.h"
#include "features/messages/presentation/widgets/message_avatar_hook.h"
#include "features/personal/presentation/widgets/personal_views.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"
#include "features/profile/presentation/widgets/profile_avatar.h"

namespace verdane {
namespace {

// The person icon shows until the address arrives, and stays when the lookup fails.
QCoro::Task<> showPartnerPicture(Guard<ProfileAvatar> avatar, std::shared_ptr<AvatarFileService> service,
                                 QString avatarName) {
    QString url;
    try {
        // The coroutine takes its parameters by value, so the name and the service last through
        // the wait even though the function that started it has returned.
        auto lookup = service->getAvatarUrl(std::move(avatarName));
        url = co_await std::move(lookup);
    } catch (...) {
        co_return;
    }
    // The widget may have been destroyed during the wait, so the guard is tested only now. An
    // empty address counts as having no picture.
    if (avatar && !url.isEmpty()) {
        avatar->setImageUrl(url);
    }
}

QWidget* partnerAvatarOfProfile(ProviderContainer& container, std::optional<QString> avatarName, double radius) {
    auto* avatar = new ProfileAvatar(container, {.radius = radius});
    avatar->setObjectName(QStringLiteral("partner-avatar-picture"));
    if (avatarName && !avatarName->isEmpty()) {
        // A missing or empty name starts no lookup.
        container.read(containerTasksProvider)
            ->start(showPartnerPicture(guardOf(avatar), container.read(avatarFileServiceProvider), *avatarName));
    }
    return avatar;
}

}  // namespace

void messageAvatarsWiring(ContainerWiring& wiring) {
    wiring.addOverride(messageOwnAvatarProvider.overrideWith([](Ref& ref) {
        ProviderContainer& container = ref.container();
        // The callback keeps a reference to the container, so it must not be called after the
        // container is gone.
        return std::make_shared<MessageOwnAvatar>(
            [&container](int size) -> QWidget* { return new CurrentUserAvatar(container, size); });
    }));
    wiring.addOverride(partnerAvatarViewProvider.overrideWithValue(
        std::make_shared<PartnerAvatarView>(partnerAvatarOfProfile)));
}

}  // namespace verdane
