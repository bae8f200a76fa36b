/*
 * Wraps one ProfileAvatar and keeps its picture in step with the avatar URL provider. The
 * constructor passes on the current URL and then subscribes; each notification raises the counter
 * and sets the new URL on the same child, which is not recreated.
 */
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include "core/theme/app_theme.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/widgets/profile_avatar.h"

#include <QVBoxLayout>

namespace verdane {

CurrentUserAvatar::CurrentUserAvatar(ProviderContainer& container, double radius, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("current-user-avatar"));
    const auto theme = AppTheme::of(parent);
    // A theme without a valid container colour falls back to its primary colour.
    const QColor fill =
        theme->scheme.primaryContainer.isValid() ? theme->scheme.primaryContainer : theme->scheme.primary;
    const std::shared_ptr<StateController<std::optional<QString>>> url = container.read(currentUserAvatarUrlProvider);
    avatar_ = new ProfileAvatar(container, {.imageUrl = url->state(), .radius = radius, .backgroundColor = fill});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(avatar_);
    // Subscribed last because the callback dereferences avatar_.
    following_ = container.listen(currentUserAvatarUrlProvider, [this, &container] {
        ++rebuilds_;
        avatar_->setImageUrl(container.read(currentUserAvatarUrlProvider)->state());
    });
}

}  // namespace verdane
