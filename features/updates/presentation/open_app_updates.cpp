#include "features/updates/presentation/open_app_updates.h"

#include "core/di/provider.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_scope.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/application/website_updates_allowed.h"
#include "features/updates/presentation/app_update_page.h"

#include <QPointer>
#include <QUrlQuery>
#include <qcorosignal.h>

namespace verdane {
namespace {

// The router of the window `context` is shown in, also from inside a dialog over it.
RouterView* routerViewFor(QWidget* context) {
    if (RouterView* view = RouterView::of(context)) {
        return view;
    }
    const AppDialogRoute* route = AppDialogRoute::of(context);
    QWidget* window = route && route->parentWidget() ? route->parentWidget()->window() : context->window();
    return window ? window->findChild<RouterView*>() : nullptr;
}

ProviderContainer* containerFor(QWidget* context) {
    if (ProviderContainer* container = appProviderContainerOf(context)) {
        return container;
    }
    return publishedAppProviderContainer();
}

}  // namespace

GoRoute appUpdatesRoute() {
    return GoRoute{kAppUpdatesRoutePath, QStringLiteral("appUpdates"), [](const RouteState& state) -> QWidget* {
                       bool ok = false;
                       const qint64 minimumBuild = state.queryParameters.value(QStringLiteral("minimumBuild")).toLongLong(&ok);
                       return new AppUpdatePage(publishedAppProviderContainer(), ok && minimumBuild > 0 ? minimumBuild : 0);
                   }, {}};
}

QCoro::Task<> openAppUpdates(QWidget* context, qint64 minimumBuild) {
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
    RouterView* view = routerViewFor(caller);
    if (!view) {
        co_return;
    }
    QPointer<AppRouter> router(&view->router());
    QString location = kAppUpdatesRoutePath;
    if (minimumBuild > 0) {
        location += QStringLiteral("?minimumBuild=") + QString::number(minimumBuild);
    }
    router->push(location);
    const std::size_t depth = router->stack().size();
    while (router && router->stack().size() >= depth) {
        auto changed = qCoro(router.data(), &AppRouter::changed);
        co_await std::move(changed);
    }
}

}  // namespace verdane
