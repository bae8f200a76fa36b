#pragma once
// The push feature's container entries.
#include "core/di/provider.h"

#include <QString>

namespace verdane {

class PushManager;
class PushNativeService;

// The native push side over the runner's channel, once for the app's life.
extern const Provider<PushNativeService> pushNativeServiceProvider;
// The domain a Windows push channel URL's host must end with.
extern const Provider<QString> pushWindowsChannelDomainProvider;
// Rebuilt (the old one disposed) when the client, the session service, the stores or the native side change.
extern const Provider<PushManager> pushManagerProvider;

}  // namespace verdane
