#pragma once
// How every feature reads and writes the user's commitments.
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace verdane::domain {

class CommitmentRepository {
public:
    virtual ~CommitmentRepository() = default;

    virtual QCoro::Task<> completeCommitment(QString commitmentId) = 0;
    virtual QCoro::Task<> deleteCommitment(QString commitmentId) = 0;
    virtual QCoro::Task<CreateCommitmentResponse> createCommitment(CreateCommitmentRequest request) = 0;
    // All commitments, from the cache unless forced or empty there.
    virtual QCoro::Task<QList<CommitmentEntity>> getCommitments(bool forceRefresh = false) = 0;
    // The cached commitments by deadline; never fails.
    virtual QCoro::Task<QList<CommitmentEntity>> getCachedCommitments() = 0;
};

}  // namespace verdane::domain
