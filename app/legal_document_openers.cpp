#include "app/legal_document_openers.h"

#include "features/auth/presentation/legal_documents.h"

namespace verdane {

// The consent page opens the same full-screen documents as the sign-in pages.
LegalDocumentOpeners appLegalDocumentOpeners() { return {showPrivacyPolicyDialog, showUserAgreementDialog}; }

}  // namespace verdane
