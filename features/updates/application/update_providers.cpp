/*
 * Defines how the container builds the updater's objects. `makeUpdateService` joins transport,
 * native side and signature verifier, and serves both the shared start-up service and the
 * controller, while the permission check reads the shared one.
 */
#include "features/updates/application/update_providers.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/file/features_channel.h"
#include "features/updates/application/update_controller.h"
#include "features/updates/application/website_updates_allowed.h"
#include "features/updates/domain/update_trust.h"

namespace verdane {
namespace {

std::shared_ptr<UpdateService> makeUpdateService(Ref& ref) {
    // One trust value feeds both the transport and the verifier, so they work from the same
    // settings.
    const UpdateTrust trust = *ref.read(updateTrustProvider);
    return std::make_shared<UpdateService>(std::make_shared<HttpsUpdateTransport>(trust),
                                           std::make_shared<UpdateNative>(ref.read(platformMessengerProvider)),
                                           trust.verifier());
}

}  // namespace

const Provider<UpdateTrust> updateTrustProvider{
    "updateTrustProvider", [](Ref&) { return std::make_shared<UpdateTrust>(UpdateTrust::fromConfig(ApiConfig::fromEnvironment())); }};

const Provider<UpdateService> websiteUpdateServiceProvider{"websiteUpdateServiceProvider", makeUpdateService};

const Provider<WebsiteUpdatesAllowed> websiteUpdatesAllowedProvider{
    "websiteUpdatesAllowedProvider",
    [](Ref& ref) { return std::make_shared<WebsiteUpdatesAllowed>(ref.read(websiteUpdateServiceProvider)); }};

const Provider<UpdateController> updateControllerProvider{
    "updateControllerProvider", [](Ref& ref) {
        // Calls the factory instead of reading `websiteUpdateServiceProvider`, so the native error
        // handler the controller sets and clears sits on its own `UpdateNative`.
        return std::make_shared<UpdateController>(makeUpdateService(ref), ref.read(diagnosticStoreProvider));
    }};

}  // namespace verdane
