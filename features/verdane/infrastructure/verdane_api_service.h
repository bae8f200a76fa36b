#pragma once
// The client of the service's action and commitment endpoints. It talks to
// the HTTP client directly, checks the envelope itself and turns every
// failure into an application exception: transport failures by their kind,
// everything else as a ServerException whose message starts with the
// operation's prefix. Commitments are always read as one consistent
// snapshot of all their pages.
#include "features/verdane/domain/entities/verdane_requests.h"

#include "core/network/http/http_client.h"
#include "core/network/snapshots/cached_get.h"
#include "core/network/snapshots/read_complete_snapshot.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace verdane::domain {

struct VerdaneApiServiceOptions {
    // The time-outs and deadline of one list page.
    std::chrono::milliseconds boundedReadLimit = kCachedReadTimeout;
    // The whole commitments snapshot.
    std::chrono::milliseconds snapshotLimit = kCompleteReadLimit;
};

class VerdaneApiService {
public:
    // `expectedUserId` goes with every request, so the authorization step drops
    // a request made for an account that is no longer signed in.
    VerdaneApiService(std::shared_ptr<HttpClient> client, std::optional<QString> expectedUserId,
                      VerdaneApiServiceOptions options = {});

    // Every call runs on copies of what it needs, so it may outlive the service.
    QCoro::Task<ActionsPageResponse> getActions(int page, int size) const;
    QCoro::Task<ActionEntity> getActionDetail(QString actionId) const;
    QCoro::Task<CreateActionResponse> createAction(CreateActionRequest request) const;
    QCoro::Task<> updateAction(UpdateActionRequest request) const;
    // A refusal with envelope code 409 is a BusinessException carrying only the service's message.
    QCoro::Task<> deleteAction(QString actionId) const;
    QCoro::Task<QList<CommitmentEntity>> getCommitments() const;
    QCoro::Task<CreateCommitmentResponse> createCommitment(CreateCommitmentRequest request) const;
    QCoro::Task<> completeCommitment(QString commitmentId) const;
    QCoro::Task<> deleteCommitment(QString commitmentId) const;

    const std::optional<QString>& expectedUserId() const { return expectedUserId_; }

private:
    std::shared_ptr<HttpClient> client_;
    std::optional<QString> expectedUserId_;
    VerdaneApiServiceOptions options_;
};

}  // namespace verdane::domain
