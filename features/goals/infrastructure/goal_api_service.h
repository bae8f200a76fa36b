#pragma once
// The REST clients of the goal and custom-seed endpoints. They send through
// the ApiClient's HTTP client, check the envelope themselves ("code" the
// number 200) and fail with GoalServiceException carrying one message.
// Every request names the user it belongs to, so a request of an account that
// is no longer signed in is refused before it is sent.
#include "features/goals/domain/entities/goal_entities.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class HttpClient;
struct HttpOptions;

inline constexpr int goalPageSize = 20;

class GoalApiService {
public:
    GoalApiService(std::shared_ptr<HttpClient> client, QString userId);

    // Any failure becomes "数据解析失败: " + its text form.
    QCoro::Task<GoalsPageResponse> getAllGoals(int page);
    QCoro::Task<Goal> createGoal(CreateGoalRequest request);
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest request);
    QCoro::Task<> deleteGoal(QString goalId);
    QCoro::Task<> permanentlyDeleteGoal(QString goalId);
    QCoro::Task<> restoreGoal(QString goalId);

    const QString& userId() const { return userId_; }

private:
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<> postWithoutResult(QString path, QString goalId, QString failureMessage);

    std::shared_ptr<HttpClient> client_;
    QString userId_;
};

class CustomSeedApiService {
public:
    CustomSeedApiService(std::shared_ptr<HttpClient> client, QString userId);

    QCoro::Task<QList<CustomSeed>> getAllCustomSeeds();
    // The body holds "negativeName" only when one is given.
    QCoro::Task<CustomSeed> createCustomSeed(QString positiveName, std::optional<QString> negativeName);
    // DELETE with the id in a JSON body.
    QCoro::Task<> deleteCustomSeed(QString seedId);

    const QString& userId() const { return userId_; }

private:
    std::shared_ptr<HttpClient> client_;
    QString userId_;
};

}  // namespace verdane
