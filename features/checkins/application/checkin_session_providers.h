#pragma once
// The container's check-in session repository for the signed-in user on the
// current server: a new one (with an empty lock set and a store scoped to
// [API base, user id]) replaces it when the user, the server or the database
// changes. The store is an entry of its own: the editor's draft writer keeps
// the drafts in the same documents.
#include "core/di/provider.h"

namespace verdane {

class AccountDocumentStore;
class CheckinFeedbackGateway;
class CheckinSessionRepository;

extern const Provider<AccountDocumentStore> checkinDocumentsProvider;
extern const Provider<CheckinSessionRepository> checkinSessionRepositoryProvider;
extern const Provider<CheckinFeedbackGateway> checkinFeedbackGatewayProvider;

}  // namespace verdane
