/*
 * Connects the preferences to the app container in one call: it replaces the scaffold's menu entry
 * with one fed by the stored visibility, and registers a cleanup step that invalidates the
 * preference controller.
 */
#include "features/preferences/preferences_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "features/main_scaffold/application/main_scaffold_providers.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/preferences/application/user_preference_providers.h"

namespace verdane {

void preferencesWiring(ContainerWiring& wiring) {
    wiring.addOverride(scaffoldFeatureMenuProvider.overrideWith([](Ref& ref) {
        const auto& value = ref.watch(featureMenuVisibilityProvider)->state();
        const QSet<QString>* loaded = value.valueOrNull();
        // With no loaded value the menu gets nullopt, which stays distinct from a loaded but empty
        // set. The set is copied, so the new controller does not point into the watched state.
        return std::make_shared<StateController<std::optional<QSet<QString>>>>(
            loaded ? std::optional<QSet<QString>>(*loaded) : std::nullopt);
    }));
    addSessionCleanup(wiring, QStringLiteral("userPreferenceController"),
                      {.slot = SessionCleanupSlot::userPreferences,
                       .logoutOnly = true,
                       .invalidate = [](ProviderContainer& container) {
                           container.invalidate(userPreferenceControllerProvider);
                       }});
}

}  // namespace verdane
