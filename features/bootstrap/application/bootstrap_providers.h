#pragma once
// The bootstrap's container entries.
#include "core/di/provider.h"

namespace verdane {

class AppBootstrapApiService;
struct AppRuntimeInfo;

extern const Provider<AppBootstrapApiService> appBootstrapApiServiceProvider;
// The running app's platform, version and build; null when the platform has
// no bootstrap name. Fails when the build number is not a non-negative integer.
extern const Provider<AppRuntimeInfo> appRuntimeInfoProvider;
// Whether the start-up check also reads the website's update manifest.
extern const Provider<bool> websiteUpdateChecksEnabledProvider;

// The stored id of the announcement the user asked not to see again (one value for the installation).
inline const char kDismissedAnnouncementKey[] = "dismissed_app_announcement_id_v1";

}  // namespace verdane
