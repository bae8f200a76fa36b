#pragma once
// The service's side of the action and commitment repositories. Failures
// arrive as the application's exceptions, never as transport errors.
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace verdane::domain {

class ActionRemoteDatasource {
public:
    virtual ~ActionRemoteDatasource() = default;

    virtual QCoro::Task<ActionsPageResponse> getActions(int page, int size) = 0;
    virtual QCoro::Task<ActionEntity> getActionDetail(QString actionId) = 0;
    virtual QCoro::Task<CreateActionResponse> createAction(CreateActionRequest request) = 0;
    virtual QCoro::Task<> updateAction(UpdateActionRequest request) = 0;
    virtual QCoro::Task<> deleteAction(QString actionId) = 0;
};

class CommitmentRemoteDatasource {
public:
    virtual ~CommitmentRemoteDatasource() = default;

    // Every commitment, read as one consistent snapshot of all pages.
    virtual QCoro::Task<QList<CommitmentEntity>> getCommitments() = 0;
    virtual QCoro::Task<CreateCommitmentResponse> createCommitment(CreateCommitmentRequest request) = 0;
    virtual QCoro::Task<> completeCommitment(QString commitmentId) = 0;
    virtual QCoro::Task<> deleteCommitment(QString commitmentId) = 0;
};

}  // namespace verdane::domain
