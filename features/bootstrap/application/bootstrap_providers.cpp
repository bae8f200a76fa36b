/*
 * Builds the start-up check's container entries: the API service over the shared API client, the
 * running app's identity, and a switch that is on by default.
 */
#include "features/bootstrap/application/bootstrap_providers.h"

#include "app_version.h"
#include "core/network/api/api_client_providers.h"
#include "features/bootstrap/domain/app_runtime_info.h"
#include "features/bootstrap/infrastructure/app_bootstrap_api_service.h"

namespace verdane {

const Provider<AppBootstrapApiService> appBootstrapApiServiceProvider{
    "appBootstrapApiServiceProvider",
    [](Ref& ref) { return std::make_shared<AppBootstrapApiService>(ref.read(apiClientProvider)); }};

const Provider<AppRuntimeInfo> appRuntimeInfoProvider{
    "appRuntimeInfoProvider", [](Ref&) -> std::shared_ptr<AppRuntimeInfo> {
        // Null is a regular result: the coordinator then skips the service's bootstrap request and
        // goes straight to the website check.
        const std::optional<QString> platform = appBootstrapPlatformFor();
        if (!platform) {
            return nullptr;
        }
        // The build number travels as text because make() checks and parses a decimal string.
        return std::make_shared<AppRuntimeInfo>(
            AppRuntimeInfo::make(*platform, QString::fromLatin1(kAppVersion), QString::number(kAppBuildNumber)));
    }};

const Provider<bool> websiteUpdateChecksEnabledProvider{"websiteUpdateChecksEnabledProvider",
                                                        [](Ref&) { return std::make_shared<bool>(true); }};

}  // namespace verdane
