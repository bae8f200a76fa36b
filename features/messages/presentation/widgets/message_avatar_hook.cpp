#include "features/messages/presentation/widgets/message_avatar_hook.h"

namespace verdane {

const Provider<MessageOwnAvatar> messageOwnAvatarProvider{"messageOwnAvatarProvider",
                                                          [](Ref&) { return std::make_shared<MessageOwnAvatar>(); }};

QWidget* messageOwnAvatar(ProviderContainer& container, int size) {
    const std::shared_ptr<MessageOwnAvatar> build = container.read(messageOwnAvatarProvider);
    return build && *build ? (*build)(size) : nullptr;
}

}  // namespace verdane
