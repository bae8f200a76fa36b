#pragma once
// The membership level (0 Free to 4 Max) with its expiry and, while the end
// is less than 15 days away, the whole days left. The AI features compare
// `resolveMembershipStatus(...).vipLevel` with an agent's minimum level.
#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane {

struct MembershipStatus {
    qint64 vipLevel = 0;
    std::optional<QDateTime> vipExpireTime;
    std::optional<qint64> daysLeft;

    // Level 0, no expiry, no days left.
    static MembershipStatus free() { return {}; }
    bool operator==(const MembershipStatus&) const = default;
};

// A level below 1 is the free status; the level is kept after the expiry has passed.
MembershipStatus resolveMembershipStatus(const std::optional<QDateTime>& expiry, std::optional<qint64> level,
                                         std::optional<QDateTime> now = std::nullopt);
// The same, but a membership whose expiry is not after `now` counts as level 0.
MembershipStatus resolveMembershipDisplayStatus(const QDateTime& now, const std::optional<QDateTime>& expiry,
                                                std::optional<qint64> level);

// "Free", "Plus", "Pro", "Pro+", "Max"; any other level is "Free".
QString membershipLevelName(qint64 level);

}  // namespace verdane
