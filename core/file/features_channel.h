#pragma once
// The platform channel "com.hollowmere.verdane/features" between the
// application and the runner's native side.
#include "core/di/provider.h"
#include "core/platform/platform_channel.h"

#include <memory>

namespace verdane {

inline const QString kFeaturesChannel = QStringLiteral("com.hollowmere.verdane/features");

// The messenger of this process. The runner installs its native handlers on it
// before the container exists; the container's entry hands out the same one.
std::shared_ptr<PlatformMessenger> processMessenger();

extern const Provider<PlatformMessenger> platformMessengerProvider;

}  // namespace verdane
