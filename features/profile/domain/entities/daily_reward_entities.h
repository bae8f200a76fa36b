#pragma once
// The daily check-in as the service describes it: today's status with the
// reward policy, a made claim and the claim's result. The readers are strict
// and read the fields in a fixed order, so the first bad field is the one
// named in the FormatException.
#include "core/json/json.h"
#include "features/profile/domain/entities/user_profile.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace verdane {

struct DailyRewardPolicy {
    bool membershipRewardEnabled = false;
    qint64 membershipDurationDays = 0;
    qint64 vipLevel = 0;
    bool pointsRewardEnabled = false;
    double pointsRewardAmount = 0;
    // 3 when the service gives none.
    qint64 pointsValidityDays = 3;

    static DailyRewardPolicy fromJson(const Json& json);
    bool operator==(const DailyRewardPolicy&) const = default;
};

struct DailyRewardClaim {
    QString claimId;
    QString claimDate;
    QDateTime claimedAt;
    qint64 policyVersion = 0;
    bool membershipRewarded = false;
    qint64 membershipDurationDays = 0;
    qint64 vipLevelBefore = 0;
    qint64 vipLevelAfter = 0;
    std::optional<QDateTime> vipExpireTimeBefore;
    std::optional<QDateTime> vipExpireTimeAfter;
    bool pointsRewarded = false;
    double pointsAmount = 0;
    std::optional<qint64> pointsValidityDays;
    std::optional<QString> pointsExpiresOn;
    std::optional<QDateTime> pointsExpiresAt;
    std::optional<QString> limitedBalanceGrantId;
    double balanceBefore = 0;
    double balanceAfter = 0;
    std::optional<double> permanentBalanceBefore;
    std::optional<double> permanentBalanceAfter;
    std::optional<double> limitedBalanceBefore;
    std::optional<double> limitedBalanceAfter;

    static DailyRewardClaim fromJson(const Json& json);
    bool operator==(const DailyRewardClaim&) const = default;
};

struct DailyRewardStatus {
    QString claimDate;
    bool rewardEnabled = false;
    bool alreadyClaimed = false;
    bool claimable = false;
    QDateTime nextClaimAt;
    DailyRewardPolicy reward;
    std::optional<DailyRewardClaim> todayClaim;
    std::optional<QDateTime> serverTime;
    std::optional<QString> businessTimeZone;
    std::optional<QString> eligibilityCode;

    // FormatException "Missing daily reward policy" before any field when "reward" is no object.
    static DailyRewardStatus fromJson(const Json& json);
    // When to read the status again: until the next claim time (by the
    // service's clock when it gave one), at most 24 hours; 60 s once passed.
    std::chrono::milliseconds untilNextRefresh(const QDateTime& deviceNow = QDateTime::currentDateTime()) const;
    bool operator==(const DailyRewardStatus&) const = default;
};

struct DailyRewardClaimResult {
    DailyRewardClaim claim;
    UserProfile user;

    // FormatException "Invalid daily reward claim result" unless "claim" and "user" are objects.
    static DailyRewardClaimResult fromJson(const Json& json);
};

}  // namespace verdane
