#pragma once
// GET "/commitments/detail" through a UserApi of one account: the envelope's
// data read as one commitment.
#include "features/verdane/domain/repositories/commitment_detail_reader.h"

#include <memory>

namespace verdane {
class HttpClient;
}  // namespace verdane

namespace verdane::domain {

class CommitmentDetailApi : public CommitmentDetailReader {
public:
    CommitmentDetailApi(std::shared_ptr<HttpClient> client, QString userId);

    QCoro::Task<CommitmentEntity> getCommitmentDetail(QString commitmentId) override;

private:
    std::shared_ptr<HttpClient> client_;
    QString userId_;
};

}  // namespace verdane::domain
