#pragma once
// The updater's container entries, all application-wide.
#include "core/di/provider.h"

namespace verdane {

class UpdateController;
class UpdateService;
class UpdateTrust;
class WebsiteUpdatesAllowed;

// The manifest location and signing key of the settings.
extern const Provider<UpdateTrust> updateTrustProvider;
// The service the start-up check reads the host and manifest with.
extern const Provider<UpdateService> websiteUpdateServiceProvider;
extern const Provider<WebsiteUpdatesAllowed> websiteUpdatesAllowedProvider;
// The update page's controller, over a service of its own.
extern const Provider<UpdateController> updateControllerProvider;

}  // namespace verdane
