#pragma once
// The per-user cache of commitments in the `commitments` table. A commitment
// is tied to its action only while that action is cached for the same user;
// otherwise it is kept as a commitment without action.
#include "features/verdane/domain/repositories/verdane_local_datasource.h"

#include "core/database/app_database.h"

#include <QHash>

#include <memory>

namespace verdane::domain {

class CommitmentLocalDatasourceImpl : public CommitmentLocalDatasource {
public:
    CommitmentLocalDatasourceImpl(std::shared_ptr<AppDatabase> database, QString userId);

    QCoro::Task<> addCommitmentToCache(CommitmentEntity commitment) override;
    CacheWriteStep addCommitmentsStep(QList<CommitmentEntity> commitments) override;
    QCoro::Task<> updateCommitmentInCache(QString commitmentId, CommitmentStatus status,
                                          QDateTime completedAt) override;
    QCoro::Task<> removeCommitmentFromCache(QString commitmentId) override;
    QCoro::Task<> cacheCommitments(QList<CommitmentEntity> snapshot,
                                   std::optional<CacheWriteMark> downloadStarted) override;
    QCoro::Task<QList<CommitmentEntity>> getCachedCommitments() override;

    CacheWriteMark writeMark() const override { return writes_; }

private:
    void noteWrite(const QString& id);
    QStringList writtenSince(std::optional<CacheWriteMark> mark) const;

    std::shared_ptr<AppDatabase> database_;
    QString userId_;
    CacheWriteMark writes_ = 0;
    QHash<QString, CacheWriteMark> lastWrite_;
};

}  // namespace verdane::domain
