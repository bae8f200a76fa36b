#pragma once
// The commitments repository: the cached list first, the complete list from
// the service as one snapshot, writes to the service and then into the cache
// (best effort: a write the service accepted never fails because of the cache).
#include "core/platform/local_time.h"
#include "features/verdane/domain/repositories/commitment_repository.h"
#include "features/verdane/domain/repositories/verdane_local_datasource.h"
#include "features/verdane/infrastructure/verdane_remote_datasource.h"

#include <QDateTime>

#include <functional>
#include <memory>

namespace verdane::domain {

class CommitmentRepositoryImpl : public CommitmentRepository {
public:
    using Clock = std::function<QDateTime()>;

    CommitmentRepositoryImpl(
        std::shared_ptr<CommitmentLocalDatasource> local, std::shared_ptr<CommitmentRemoteDatasource> remote,
        Clock clock = [] { return localTime::now(); });

    QCoro::Task<> completeCommitment(QString commitmentId) override;
    QCoro::Task<> deleteCommitment(QString commitmentId) override;
    QCoro::Task<CreateCommitmentResponse> createCommitment(CreateCommitmentRequest request) override;
    QCoro::Task<QList<CommitmentEntity>> getCommitments(bool forceRefresh = false) override;
    QCoro::Task<QList<CommitmentEntity>> getCachedCommitments() override;

private:
    std::shared_ptr<CommitmentLocalDatasource> local_;
    std::shared_ptr<CommitmentRemoteDatasource> remote_;
    Clock clock_;
};

}  // namespace verdane::domain
