/*
 * Pushes the update page once a provider container is found and the website-updates answer read
 * from it is yes. The caller's own container is tried before the published one, and with neither
 * the call ends at once.
 */
#include "features/updates/presentation/open_app_updates.h"

#include "core/di/provider.h"
#include "core/theme/app_scope.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/application/website_updates_allowed.h"
#include "features/updates/presentation/app_update_page.h"

#include <QPointer>

namespace verdane {
namespace {

ProviderContainer* containerFor(QWidget* context) {
    if (ProviderContainer* container = appProviderContainerOf(context)) {
        return container;
    }
    return publishedAppProviderContainer();
}

}  // namespace

QCoro::Task<> openAppUpdates(QWidget* context, qint64 minimumBuild) {
    // The answer is awaited, and the calling widget can be destroyed meanwhile; this pointer then
    // reads null.
    QPointer<QWidget> caller(context);
    ProviderContainer* container = containerFor(context);
    if (!container) {
        co_return;
    }
    const std::shared_ptr<WebsiteUpdatesAllowed> allowance = container->read(websiteUpdatesAllowedProvider);
    auto asking = allowance->value();
    const bool allowed = co_await std::move(asking);
    if (!allowed || !caller) {
        co_return;
    }
    // A negative build number is passed on as 0.
    auto shown = pushAppPage(caller, new AppUpdatePage(container, minimumBuild > 0 ? minimumBuild : 0));
    co_await std::move(shown);
}

}  // namespace verdane
