/*
 * Reads the host first and fetches the manifest only for a website build on a listed platform, so
 * other hosts cause no manifest request. The chosen artifact is returned together with its host.
 */
#include "features/updates/application/website_update_offer.h"

#include "features/updates/infrastructure/update_service.h"

namespace verdane {
namespace {

bool isWebsitePlatform(const QString& platform) {
    return platform == QLatin1String("ANDROID") || platform == QLatin1String("WINDOWS") ||
           platform == QLatin1String("MACOS");
}

}  // namespace

QCoro::Task<std::optional<WebsiteUpdateOffer>> websiteUpdateOffer(std::shared_ptr<UpdateService> updates) {
    auto reading = updates->native().host();
    const UpdateHost host = co_await std::move(reading);
    if (!isWebsitePlatform(host.platform) || !host.websiteBuild()) {
        co_return std::nullopt;
    }
    // Nothing here keeps this token, so the caller has no way to cancel the read.
    auto fetching = updates->manifest(std::make_shared<UpdateCancellation>());
    const UpdateManifest manifest = co_await std::move(fetching);
    // Unlike `UpdateController::check`, this passes no minimum build.
    const std::optional<UpdateArtifact> artifact = manifest.forHost(host);
    if (!artifact) {
        co_return std::nullopt;
    }
    co_return WebsiteUpdateOffer{host, *artifact};
}

}  // namespace verdane
