/*
 * Connects the two personalization controllers to the preference repository and passes their
 * results on. The image preview controller reports its saves through a callback into
 * personalizationOptionSavingProvider, and the feature menu's state is fed to the scaffold through
 * an override.
 */
#include "features/preferences/application/personalization_providers.h"

#include "features/main_scaffold/application/main_scaffold_providers.h"
#include "features/preferences/application/user_preference_providers.h"

#include <QPointer>

namespace verdane {

const Provider<StateController<bool>> personalizationOptionSavingProvider = makeStateProvider<bool>(
    QStringLiteral("personalizationOptionSavingProvider"), [](Ref&) { return false; }, Lifetime::autoDispose);

const Provider<PersonalizationOptionsController> verdaneHomeImagePreviewPreferenceProvider{
    "verdaneHomeImagePreviewPreferenceProvider", [](Ref& ref) {
        // The callback can run when a save ends, possibly after the container is destroyed; the
        // QPointer is null then and the report is dropped.
        const QPointer<ProviderContainer> container(&ref.container());
        return std::make_shared<PersonalizationOptionsController>(
            ref.watch(userPreferenceRepositoryProvider), [container](bool saving) {
                if (container) {
                    container->read(personalizationOptionSavingProvider)->setState(saving);
                }
            });
    }};

const Provider<FeatureMenuVisibilityController> featureMenuVisibilityProvider{
    "featureMenuVisibilityProvider", [](Ref& ref) {
        return std::make_shared<FeatureMenuVisibilityController>(ref.watch(userPreferenceRepositoryProvider));
    }};

std::vector<ProviderOverride> preferenceOverrides() {
    return {scaffoldFeatureMenuProvider.overrideWith([](Ref& ref) {
        const auto& value = ref.watch(featureMenuVisibilityProvider)->state();
        const QSet<QString>* loaded = value.valueOrNull();
        // While loading or after an error the scaffold receives nullopt, which stays distinct from
        // a loaded set that is empty.
        return std::make_shared<StateController<std::optional<QSet<QString>>>>(
            loaded ? std::optional<QSet<QString>>(*loaded) : std::nullopt);
    })};
}

}  // namespace verdane
