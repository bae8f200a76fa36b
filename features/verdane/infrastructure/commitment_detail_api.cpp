/*
 * Fetches a single commitment for one account and catches nothing, so a failure reaches whoever
 * awaits the task.
 */
#include "features/verdane/infrastructure/commitment_detail_api.h"

#include "core/network/api/user_api.h"

namespace verdane::domain {

CommitmentDetailApi::CommitmentDetailApi(std::shared_ptr<HttpClient> client, QString userId)
    : client_(std::move(client)), userId_(std::move(userId)) {}

QCoro::Task<CommitmentEntity> CommitmentDetailApi::getCommitmentDetail(QString commitmentId) {
    // Lives in the coroutine frame, so it stays valid until the answer has arrived.
    const UserApi api(client_, userId_);
    auto reading = api.get(QStringLiteral("/commitments/detail"), {{QStringLiteral("commitmentId"), commitmentId}});
    const Json data = co_await std::move(reading);
    co_return CommitmentEntity::fromJson(objectJson(data));
}

}  // namespace verdane::domain
