#pragma once
// How the consent page opens the user agreement and the privacy policy.
#include "features/privacy/presentation/privacy_consent_page.h"

namespace verdane {

LegalDocumentOpeners appLegalDocumentOpeners();

}  // namespace verdane
