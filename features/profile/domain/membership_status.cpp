/*
 * Works out the membership status to show or compare from an expiry, a level and a moment. The
 * display variant first turns an ended membership into level 0, then hands over to the plain one,
 * which settles the level before it looks at the days left.
 */
#include "features/profile/domain/membership_status.h"

namespace verdane {
namespace {

constexpr qint64 kNearEndSeconds = 15 * 24 * 3600;
constexpr qint64 kDaySeconds = 24 * 3600;

}  // namespace

MembershipStatus resolveMembershipStatus(const std::optional<QDateTime>& expiry, std::optional<qint64> level,
                                         std::optional<QDateTime> now) {
    const qint64 vipLevel = level.value_or(0);
    if (vipLevel < 1) {
        return MembershipStatus::free();
    }
    const QDateTime current = now ? *now : QDateTime::currentDateTime();
    std::optional<qint64> daysLeft;
    if (expiry) {
        const qint64 millis = current.msecsTo(*expiry);
        if (millis > 0 && millis < kNearEndSeconds * 1000) {
            // Whole days are rounded down but never below 1: 14 days 23 hours give 14, 36 hours
            // give 1, and 30 minutes give 0, which is raised to 1. At exactly 15 days, or once the
            // end has passed, there is no count.
            daysLeft = std::max<qint64>(1, millis / (kDaySeconds * 1000));
        }
    }
    return {.vipLevel = vipLevel, .vipExpireTime = expiry, .daysLeft = daysLeft};
}

MembershipStatus resolveMembershipDisplayStatus(const QDateTime& now, const std::optional<QDateTime>& expiry,
                                                std::optional<qint64> level) {
    if (expiry && !(now < *expiry)) {
        // Level 0 leads to the free status, which drops the expiry too; an expiry equal to now
        // already counts as ended.
        level = 0;
    }
    return resolveMembershipStatus(expiry, level, now);
}

QString membershipLevelName(qint64 level) {
    switch (level) {
        case 1:
            return QStringLiteral("Plus");
        case 2:
            return QStringLiteral("Pro");
        case 3:
            return QStringLiteral("Pro+");
        case 4:
            return QStringLiteral("Max");
        default:
            return QStringLiteral("Free");
    }
}

}  // namespace verdane
