#include "features/push/push_wiring.h"

#include "core/di/container_wiring.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/push/application/push_manager.h"
#include "features/push/application/push_providers.h"
#include "features/push/presentation/push_settings_page.h"
#include "features/settings/application/settings_hooks.h"

namespace verdane {

void pushWiring(ContainerWiring& wiring) {
    // The hooks read the manager when they run: it is rebuilt with the stores and the session service.
    wiring.addOverride(authPushHooksProvider.overrideWith([](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return std::make_shared<AuthPushHooks>(AuthPushHooks{
            .onBeforeLegacyLogout = [container] { return container->read(pushManagerProvider)->beforeLogout(); },
            .onSessionLoggedOut =
                [container](QString userId, QString sessionId) {
                    return container->read(pushManagerProvider)->prepareSessionLogout(userId, sessionId);
                },
            .onAfterLogout = [container] { return container->read(pushManagerProvider)->synchronize(); },
        });
    }));
    wiring.addOverride(pushSettingsPageProvider.overrideWithValue(std::make_shared<SettingsPageBuilder>(
        [](ProviderContainer& container) -> QWidget* { return new PushSettingsPage(container); })));
}

}  // namespace verdane
