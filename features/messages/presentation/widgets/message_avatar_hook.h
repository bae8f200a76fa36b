#pragma once
// The signed-in user's avatar beside their own messages. The profile feature,
// which owns avatars, fills it in; until then no avatar is shown.
#include "core/di/provider.h"

#include <functional>

class QWidget;

namespace verdane {

using MessageOwnAvatar = std::function<QWidget*(int size)>;
extern const Provider<MessageOwnAvatar> messageOwnAvatarProvider;

// The avatar the hook builds, or null.
QWidget* messageOwnAvatar(ProviderContainer& container, int size);

}  // namespace verdane
