/*
 * Keeps one messenger for the whole process, built on the first call, so handlers installed early
 * are visible through the provider too.
 */
#include "core/file/features_channel.h"

namespace verdane {

std::shared_ptr<PlatformMessenger> processMessenger() {
    static const std::shared_ptr<PlatformMessenger> messenger = std::make_shared<PlatformMessenger>();
    return messenger;
}

const Provider<PlatformMessenger> platformMessengerProvider{"platformMessengerProvider",
                                                            [](Ref&) { return processMessenger(); }};

}  // namespace verdane
