/*
 * Turns requests to the account's UserApi into domain objects: both reads await a JSON reply and
 * pass it to the matching fromJson(). Nothing is caught here, so a failed request or conversion
 * reaches whoever awaits the task.
 */
#include "features/messages/application/analysis_client.h"

#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"
#include "features/personal/application/personal_client.h"

namespace verdane {

AnalysisClient::AnalysisClient(std::shared_ptr<UserApi> api) : api_(std::move(api)) {}

QCoro::Task<AnalysisResult> AnalysisClient::result(QString invocationId) const {
    auto reading = api_->get(QStringLiteral("/llm/invocations/") + apiPathSegment(invocationId) + QStringLiteral("/result"));
    const Json data = co_await std::move(reading);
    co_return AnalysisResult::fromJson(data);
}

QCoro::Task<AnalysisPreference> AnalysisClient::preference() const {
    auto reading = api_->get(QStringLiteral("/ai/analysis-preference"));
    const Json data = co_await std::move(reading);
    co_return AnalysisPreference::fromJson(data);
}

QCoro::Task<> AnalysisClient::setPreference(bool enabled) const {
    // The reply is discarded, so a caller that needs the value now stored has to call preference()
    // afterwards.
    auto saving = api_->put(QStringLiteral("/ai/analysis-preference"), Json{{"enabled", enabled}});
    co_await std::move(saving);
}

const Provider<AnalysisClient> analysisClientProvider{
    "analysisClientProvider", [](Ref& ref) { return std::make_shared<AnalysisClient>(ref.watch(personalApiProvider)); }};

}  // namespace verdane
