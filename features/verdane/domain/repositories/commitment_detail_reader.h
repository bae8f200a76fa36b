#pragma once
// The service's newest version of one commitment, read for the account that
// the reader was made for.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QString>

namespace verdane::domain {

class CommitmentDetailReader {
public:
    virtual ~CommitmentDetailReader() = default;

    // Fails with the service's or the network's error, or with a
    // DataFormatException when the answer is no commitment.
    virtual QCoro::Task<CommitmentEntity> getCommitmentDetail(QString commitmentId) = 0;
};

}  // namespace verdane::domain
