#include "features/bootstrap/application/app_bootstrap_source.h"

#include "features/bootstrap/application/bootstrap_providers.h"
#include "features/bootstrap/infrastructure/app_bootstrap_api_service.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/application/website_updates_allowed.h"
#include "features/updates/infrastructure/update_service.h"

namespace verdane {
namespace {

bool isWebsitePlatform(const QString& platform) {
    return platform == QLatin1String("ANDROID") || platform == QLatin1String("WINDOWS") ||
           platform == QLatin1String("MACOS");
}

}  // namespace

AppBootstrapSource::AppBootstrapSource(std::shared_ptr<AppBootstrapApiService> api,
                                       std::shared_ptr<WebsiteUpdatesAllowed> allowance,
                                       std::shared_ptr<UpdateService> updates)
    : api_(std::move(api)), allowance_(std::move(allowance)), updates_(std::move(updates)) {}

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
    const std::shared_ptr<UpdateService> updates = updates_;
    auto reading = updates->native().host();
    const UpdateHost host = co_await std::move(reading);
    if (!isWebsitePlatform(host.platform) || !host.websiteBuild()) {
        co_return std::nullopt;
    }
    auto fetching = updates->manifest(std::make_shared<UpdateCancellation>());
    const UpdateManifest manifest = co_await std::move(fetching);
    const std::optional<UpdateArtifact> artifact = manifest.forHost(host);
    if (!artifact) {
        co_return std::nullopt;
    }
    co_return WebsiteUpdateOffer{host, *artifact};
}

const Provider<AppBootstrapSource> appBootstrapSourceProvider{
    "appBootstrapSourceProvider", [](Ref& ref) {
        return std::make_shared<AppBootstrapSource>(ref.read(appBootstrapApiServiceProvider),
                                                    ref.read(websiteUpdatesAllowedProvider),
                                                    ref.read(websiteUpdateServiceProvider));
    }};

}  // namespace verdane
