#pragma once
// What the start-up check asks for, behind one entry: the service's bootstrap
// information, whether this build may update itself from the website, and
// the newer installer the website's signed manifest offers this host.
#include "core/di/provider.h"
#include "features/bootstrap/domain/app_bootstrap_data.h"
#include "features/bootstrap/domain/app_runtime_info.h"
#include "features/updates/application/website_update_offer.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class AppBootstrapApiService;
class UpdateService;
class WebsiteUpdatesAllowed;

class AppBootstrapSource {
public:
    AppBootstrapSource(std::shared_ptr<AppBootstrapApiService> api, std::shared_ptr<WebsiteUpdatesAllowed> allowance,
                       std::shared_ptr<UpdateService> updates);

    QCoro::Task<AppBootstrapData> bootstrap(AppRuntimeInfo runtime);
    QCoro::Task<bool> websiteUpdatesAllowed();
    // The installer for this host; nothing when the host is current, or is no
    // website build of "ANDROID", "WINDOWS" or "MACOS". Fails as the manifest read fails.
    QCoro::Task<std::optional<WebsiteUpdateOffer>> websiteUpdate();

private:
    std::shared_ptr<AppBootstrapApiService> api_;
    std::shared_ptr<WebsiteUpdatesAllowed> allowance_;
    std::shared_ptr<UpdateService> updates_;
};

extern const Provider<AppBootstrapSource> appBootstrapSourceProvider;

}  // namespace verdane
