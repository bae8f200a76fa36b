/*
 * Gathers three startup questions behind one object: the bootstrap data, whether website updates
 * are allowed, and which website update is on offer. Each method forwards to a service passed in
 * at construction and returns the answer unchanged, keeping no result, so a repeated call asks
 * again.
 */
#include "features/bootstrap/application/app_bootstrap_source.h"

#include "features/bootstrap/application/bootstrap_providers.h"
#include "features/bootstrap/infrastructure/app_bootstrap_api_service.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/application/website_updates_allowed.h"

namespace verdane {

AppBootstrapSource::AppBootstrapSource(std::shared_ptr<AppBootstrapApiService> api,
                                       std::shared_ptr<WebsiteUpdatesAllowed> allowance,
                                       std::shared_ptr<UpdateService> updates)
    : api_(std::move(api)), allowance_(std::move(allowance)), updates_(std::move(updates)) {}

// The local pointer lives in the coroutine's frame, so the service survives the wait even if this
// object does not. runtime is taken by value for the same reason: a reference could dangle after
// suspension.
QCoro::Task<AppBootstrapData> AppBootstrapSource::bootstrap(AppRuntimeInfo runtime) {
    const std::shared_ptr<AppBootstrapApiService> api = api_;
    auto asking = api->getBootstrap(runtime.buildNumber, runtime.platform);
    AppBootstrapData data = co_await std::move(asking);
    co_return data;
}

QCoro::Task<bool> AppBootstrapSource::websiteUpdatesAllowed() {
    const std::shared_ptr<WebsiteUpdatesAllowed> allowance = allowance_;
    auto asking = allowance->value();
    const bool allowed = co_await std::move(asking);
    co_return allowed;
}

QCoro::Task<std::optional<WebsiteUpdateOffer>> AppBootstrapSource::websiteUpdate() {
    auto checking = websiteUpdateOffer(updates_);
    std::optional<WebsiteUpdateOffer> offer = co_await std::move(checking);
    co_return offer;
}

// Wires the source from the three providers, in the order of the constructor's parameters.
const Provider<AppBootstrapSource> appBootstrapSourceProvider{
    "appBootstrapSourceProvider", [](Ref& ref) {
        return std::make_shared<AppBootstrapSource>(ref.read(appBootstrapApiServiceProvider),
                                                    ref.read(websiteUpdatesAllowedProvider),
                                                    ref.read(websiteUpdateServiceProvider));
    }};

}  // namespace verdane
