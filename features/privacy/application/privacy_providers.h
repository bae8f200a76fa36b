#pragma once
#include "core/di/provider.h"
#include "features/privacy/application/privacy_consent_controller.h"

namespace verdane {

// Consent to the current privacy notice, read from the preferences when created.
extern const Provider<PrivacyConsentController> privacyConsentProvider;

}  // namespace verdane
