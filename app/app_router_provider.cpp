/*
 * Builds the application's router and the helpers that follow it, and takes them down when the
 * provider is disposed. Routes come from the app's own configuration plus those of the plugins.
 * The helpers stop reading aloud on root changes, mirror the current path into a provider and
 * react when the sign-in state changes.
 */
#include "app/app_router_provider.h"

#include "app/app_routes.h"
#include "app/root_navigator_observer.h"
#include "app/sign_in_route_reactions.h"
#include "core/navigation/app_route_path.h"
#include "core/navigation/route_path_sync.h"
#include "core/platform/container_tasks.h"
#include "features/auth/application/auth_providers.h"
#include "features/main_scaffold/presentation/main_scaffold_page.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/read_aloud/application/read_aloud_providers.h"

#include <QPointer>

namespace verdane {
namespace {

// Stops reading aloud when the root level changes, only when the controller
// exists (it is never created here).
void stopReadAloud(QPointer<ProviderContainer> container) {
    // The pointer is null once the container has been destroyed, and then there is nothing to
    // stop.
    if (container && container->exists(readAloudControllerProvider)) {
        container->read(containerTasksProvider)->start(container->read(readAloudControllerProvider)->stop());
    }
}

}  // namespace

const Provider<AppRouter> goRouterProvider{
    "goRouterProvider", [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // The shell callback needs the router, which is only created from the inputs holding that
        // callback. The slot breaks the circle: it is filled right after construction, and the
        // shell must not be built before then. As a QPointer it does not keep the router alive,
        // which would form an ownership cycle.
        auto routerSlot = std::make_shared<QPointer<AppRouter>>();
        AppRouteInputs inputs;
        // Read at each call, so the router sees the present sign-in state and not the one at
        // creation.
        inputs.signedIn = [container] { return *container->read(isLoggedInProvider); };
        inputs.shell = [container, routerSlot](QWidget* content) -> QWidget* {
            return new MainScaffoldPage(*container, **routerSlot, content);
        };
        // Every registered plugin's routes, whether the plugin is on or not.
        for (const auto& plugin : *ref.read(appPluginsProvider)) {
            for (GoRoute& route : plugin->routes()) {
                // Routes keep the order of the plugins, and within a plugin its own order.
                inputs.pluginRoutes.push_back(std::move(route));
            }
        }
        auto router = std::make_shared<AppRouter>(appRouterConfig(std::move(inputs)));
        *routerSlot = router.get();

        new RootNavigatorObserver(
            *router, [guard = QPointer<ProviderContainer>(container)] { stopReadAloud(guard); }, router.get());
        auto* pathSync = new RoutePathSync(*router, ref.read(currentAppRoutePathProvider), router.get());
        auto* reactions = new SignInRouteReactions(
            *router, [container] { return *container->read(isLoggedInProvider); }, router.get());
        // Held in a shared pointer so that the dispose callback can close it.
        auto signedIn = std::make_shared<ProviderSubscription>(
            container->listen(isLoggedInProvider, [reactions] { reactions->signedInChanged(); }));
        ref.onDispose([pathSync = QPointer(pathSync), reactions = QPointer(reactions), signedIn] {
            // Closed first, because its callback uses the raw reactions pointer. The other two are
            // tested, as they may already be gone.
            signedIn->close();
            if (pathSync) {
                pathSync->dispose();
            }
            if (reactions) {
                reactions->dispose();
            }
        });
        return router;
    }};

}  // namespace verdane
