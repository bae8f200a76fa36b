/*
 * Builds the consent controller from the shared preferences and the fixed write limit. The stored
 * acceptance is checked in the controller's constructor, so the entry has its state from the
 * start, with no loading phase.
 */
#include "features/privacy/application/privacy_providers.h"

#include "core/storage/storage_providers.h"
#include "features/privacy/domain/privacy_notice.h"

namespace verdane {

const Provider<PrivacyConsentController> privacyConsentProvider{"privacyConsentProvider", [](Ref& ref) {
                                                                    return std::make_shared<PrivacyConsentController>(
                                                                        ref.read(sharedPreferencesProvider),
                                                                        privacyConsentWriteLimit);
                                                                }};

}  // namespace verdane
