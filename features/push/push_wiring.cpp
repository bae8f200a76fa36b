#include "features/push/push_wiring.h"

#include "core/di/container_wiring.h"
#include "core/di/guard.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/push/application/push_manager.h"
#include "features/push/application/push_providers.h"
#include "features/push/presentation/push_settings_page.h"
#include "features/settings/application/settings_hooks.h"

namespace verdane {
namespace {

QCoro::Task<> pushHookDone() { co_return; }

}  // namespace

void pushWiring(ContainerWiring& wiring) {
    // The hooks read the manager when they run: it is rebuilt with the stores and the session service.
    wiring.addOverride(authPushHooksProvider.overrideWith([](Ref& ref) {
        // A sign-out may finish after its container is gone (the app closing): the hooks then do nothing.
        const Guard<ProviderContainer> container(&ref.container(), ref.container().liveness());
        return std::make_shared<AuthPushHooks>(AuthPushHooks{
            .onBeforeLegacyLogout =
                [container] {
                    return container ? container->read(pushManagerProvider)->beforeLogout() : pushHookDone();
                },
            // The sign-out goes on at once; the manager's own order puts this before the synchronisation after it.
            .onSessionLoggedOut =
                [container](QString userId, QString sessionId) {
                    if (container) {
                        auto preparing = container->read(pushManagerProvider)->prepareSessionLogout(userId, sessionId);
                        Q_UNUSED(preparing);
                    }
                    return pushHookDone();
                },
            .onAfterLogout =
                [container] { return container ? container->read(pushManagerProvider)->synchronize() : pushHookDone(); },
        });
    }));
    wiring.addOverride(pushSettingsPageProvider.overrideWithValue(std::make_shared<SettingsPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new PushSettingsPage(container); })));
}

}  // namespace verdane
