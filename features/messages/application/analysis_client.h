#pragma once
// The AI analysis reads of the signed-in account: one invocation's result
// and the automatic daily analysis preference.
#include "core/di/provider.h"
#include "features/messages/domain/analysis_entities.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class UserApi;

class AnalysisClient {
public:
    explicit AnalysisClient(std::shared_ptr<UserApi> api);
    QCoro::Task<AnalysisResult> result(QString invocationId) const;
    QCoro::Task<AnalysisPreference> preference() const;
    QCoro::Task<> setPreference(bool enabled) const;

private:
    std::shared_ptr<UserApi> api_;
};

// Over the signed-in account's client until the courses repository gives one.
extern const Provider<AnalysisClient> analysisClientProvider;

}  // namespace verdane
