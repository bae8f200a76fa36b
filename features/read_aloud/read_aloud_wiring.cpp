/*
 * Connects read-aloud to providers declared by the core and the settings feature, so their code
 * can use it without including its classes. Each override hands out a function object, and the
 * page, the stop or the button comes into being only when that function is called.
 */
#include "features/read_aloud/read_aloud_wiring.h"

#include "core/di/container_wiring.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "features/read_aloud/application/read_aloud_settings_actions.h"
#include "features/read_aloud/presentation/pages/read_aloud_settings_page.h"
#include "features/read_aloud/presentation/widgets/ai_read_aloud_button.h"
#include "features/settings/application/settings_hooks.h"

#include <QPointer>

namespace verdane {

void readAloudWiring(ContainerWiring& wiring) {
    wiring.addOverride(readAloudSettingsPageProvider.overrideWith([](Ref&) {
        return std::make_shared<SettingsPageBuilder>(
            [](ProviderContainer& container) -> QWidget* { return new ReadAloudSettingsPage(container); });
    }));
    wiring.addOverride(readAloudStopProvider.overrideWith([](Ref&) {
        return std::make_shared<ReadAloudStop>(
            [](ProviderContainer& container) { return stopReadAloudForDisable(container); });
    }));
    wiring.addOverride(aiReadAloudButtonFactoryProvider.overrideWith([](Ref& ref) {
        // The factory may outlive the container. The weak pointer then reads as null and the
        // factory gives no button instead of using a dead reference.
        const QPointer<ProviderContainer> container(&ref.container());
        return std::make_shared<AiGeneratedNotice::ReadAloudButtonFactory>(
            [container](const AiReadAloudRequest& request) -> QWidget* {
                return container ? new AiReadAloudButton(*container, request) : nullptr;
            });
    }));
}

}  // namespace verdane
