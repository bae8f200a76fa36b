#pragma once
// The service's "/user" endpoints of the profile and the points, for one
// signed-in user. Each answer's envelope is read into an ApiResponse whose
// code the caller checks, except the two daily-reward calls, which refuse a
// code other than 200 themselves. Every request names the user it is sent
// for, so the authorization step drops it once that user is signed out.
#include "features/auth/domain/auth_response.h"
#include "features/profile/domain/entities/balance_entities.h"
#include "features/profile/domain/entities/daily_reward_entities.h"
#include "features/profile/domain/entities/user_profile.h"
#include "features/profile/domain/user_profile_reader.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class ApiClient;

inline constexpr int kBalanceLedgerPageSize = 20;

class UserApiService : public UserProfileReader {
public:
    UserApiService(std::shared_ptr<ApiClient> client, QString expectedUserId);

    const QString& expectedUserId() const { return expectedUserId_; }

    QCoro::Task<ApiResponse<UserProfile>> getUserInfo() override;
    // FormatException "Invalid daily reward response" for a body without a
    // numeric code; ServerException "签到状态暂时无法确认，请重试" (with the
    // diagnostic reference) for a code other than 200.
    virtual QCoro::Task<ApiResponse<DailyRewardStatus>> getDailyRewardStatus();
    // Sent once: never retried.
    virtual QCoro::Task<ApiResponse<DailyRewardClaimResult>> claimDailyReward();
    virtual QCoro::Task<ApiResponse<BalanceLedgerPage>> getBalanceLedger(std::optional<QString> changeType,
                                                                         int page);
    virtual QCoro::Task<ApiResponse<BalanceOverview>> getBalanceOverview();
    virtual QCoro::Task<ApiResponse<Json>> updateProfile(UpdateProfileRequest request);
    virtual QCoro::Task<ApiResponse<Json>> updateBio(UpdateBioRequest request);

private:
    std::shared_ptr<ApiClient> client_;
    QString expectedUserId_;
};

}  // namespace verdane
