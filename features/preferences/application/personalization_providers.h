#pragma once
// The personalization options of the current user: the home image preview
// and the feature menu. Both rebuild with the preference repository, so each
// account sees its own values.
#include "core/di/provider.h"
#include "features/preferences/application/feature_menu_visibility_controller.h"
#include "features/preferences/application/personalization_options_controller.h"

#include <vector>

namespace verdane {

extern const Provider<PersonalizationOptionsController> verdaneHomeImagePreviewPreferenceProvider;
// True while a save of the image preview option runs; dropped when nothing watches it.
extern const Provider<StateController<bool>> personalizationOptionSavingProvider;
extern const Provider<FeatureMenuVisibilityController> featureMenuVisibilityProvider;

// Feeds the stored feature menu into the main scaffold's menu state. The app
// adds these overrides when it builds its container.
std::vector<ProviderOverride> preferenceOverrides();

}  // namespace verdane
