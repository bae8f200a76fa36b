#pragma once
// The container entries of actions and commitments, built for the current
// account: every entry depends on the current user id, so a sign-in,
// sign-out or switch of account rebuilds the REST client, the stores, the
// repositories, the commitment detail reader, the history read gate, the
// controller and the AI-analysis service. Sign-in and sign-out also renew the
// controller explicitly.
#include "core/di/provider.h"
#include "features/verdane/application/action_controller.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace verdane {

class HistoryReadGate;
class AiAnalysisService;

namespace domain {
class VerdaneApiService;
class ActionRepository;
class CommitmentRepository;
class CommitmentDetailReader;
class ActionRemoteDatasource;
class CommitmentRemoteDatasource;
class ActionLocalDatasource;
class ActionLocalDatasourceImpl;
class CommitmentLocalDatasource;
}  // namespace domain

extern const Provider<domain::VerdaneApiService> verdaneApiServiceProvider;
extern const Provider<domain::ActionRemoteDatasource> actionRemoteDatasourceProvider;
extern const Provider<domain::CommitmentRemoteDatasource> commitmentRemoteDatasourceProvider;
extern const Provider<domain::ActionLocalDatasource> actionLocalDatasourceProvider;
// The same store as actionLocalDatasourceProvider, typed as the implementation.
extern const Provider<domain::ActionLocalDatasourceImpl> actionLocalDatasourceImplProvider;
extern const Provider<domain::CommitmentLocalDatasource> commitmentLocalDatasourceProvider;
// Open the action and the commitment cache of any account, stores of their own
// apart from the entries above; the offline queue's delivery writes the records
// it confirms into its queue's account with them.
using ActionCacheOpener = std::function<std::shared_ptr<domain::ActionLocalDatasource>(QString userId)>;
using CommitmentCacheOpener = std::function<std::shared_ptr<domain::CommitmentLocalDatasource>(QString userId)>;
extern const Provider<ActionCacheOpener> actionCacheOpenerProvider;
extern const Provider<CommitmentCacheOpener> commitmentCacheOpenerProvider;
// One gate per account; the old one is disposed when the account changes.
extern const Provider<HistoryReadGate> historyReadGateProvider;

// What the repository entries hand out, given the online repository: the
// offline feature overrides these to wrap it with its queue; by default the
// online repository is handed out unchanged. The Ref is the repository
// entry's own, so what the wrapper watches rebuilds the repository.
using ActionRepositoryWrapper =
    std::function<std::shared_ptr<domain::ActionRepository>(Ref&, std::shared_ptr<domain::ActionRepository>)>;
using CommitmentRepositoryWrapper =
    std::function<std::shared_ptr<domain::CommitmentRepository>(Ref&, std::shared_ptr<domain::CommitmentRepository>)>;
extern const Provider<ActionRepositoryWrapper> actionRepositoryWrapperProvider;
extern const Provider<CommitmentRepositoryWrapper> commitmentRepositoryWrapperProvider;

extern const Provider<domain::ActionRepository> actionRepositoryProvider;
extern const Provider<domain::CommitmentRepository> commitmentRepositoryProvider;
// The service's version of one commitment, for the current account.
extern const Provider<domain::CommitmentDetailReader> commitmentDetailReaderProvider;

// The controller's clock: the local time now. Tests give one they move by hand.
extern const Provider<ActionController::Clock> verdaneClockProvider;

// The home page's controller; pages and services address it as verdaneControllerProvider.
extern const Provider<ActionController> actionControllerProvider;
extern const Provider<ActionController>& verdaneControllerProvider;

extern const Provider<AiAnalysisService> aiAnalysisServiceProvider;

// What practice views re-read after actions or commitments were written to
// the service. The practice feature overrides it to invalidate its remote
// entries, plans, calendar and execution entries; by default nothing shows
// actions beside the home page, so there is nothing to renew.
using PracticeInvalidation = std::function<void(ProviderContainer&)>;
extern const Provider<PracticeInvalidation> practiceInvalidationProvider;
// The change callback of the offline repositories and of the commitment
// detail page: runs practiceInvalidationProvider's callback.
void invalidatePractice(ProviderContainer& container);

}  // namespace verdane
