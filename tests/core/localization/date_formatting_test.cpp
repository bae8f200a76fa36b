/*
 * Pins how dates and times read in the three supported languages and which calendar day an instant
 * falls on in a given zone. Fixed UTC instants are passed with an explicit zone, so those results
 * do not depend on the machine's own zone. The last test covers dates that arrive as strings.
 */
#include "core/localization/date_formatting.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

const QTimeZone utc = QTimeZone::utc();

TEST(DateFormatting, FollowsEachLocalesDateOrder) {
    const QDateTime instant(QDate(2026, 3, 5), QTime(14, 7), utc);
    EXPECT_EQ(formatLocalizedDate(catalogueFor("en"), instant, utc), "3/5/2026");
    EXPECT_EQ(formatLocalizedDate(catalogueFor("zh_CN"), instant, utc), "2026/3/5");
    EXPECT_EQ(formatLocalizedDate(catalogueFor("zh_TW"), instant, utc), "2026/3/5");
}

TEST(DateFormatting, TimesUseTheLocalesHourCycle) {
    const QDateTime instant(QDate(2026, 3, 5), QTime(14, 7), utc);
    const QString en = formatLocalizedDateTime(catalogueFor("en"), instant, utc);
    // Only the ends are checked, leaving open which kind of space stands before PM.
    EXPECT_TRUE(en.startsWith("3/5/2026 2:07")) << en.toStdString();
    EXPECT_TRUE(en.endsWith("PM")) << en.toStdString();
    EXPECT_EQ(formatLocalizedDateTime(catalogueFor("zh_CN"), instant, utc), "2026/3/5 14:07");
    const QString tw = formatLocalizedDateTime(catalogueFor("zh_TW"), instant, utc);
    EXPECT_TRUE(tw.startsWith("2026/3/5 下午")) << tw.toStdString();
}

TEST(DateFormatting, ShowsTheCalendarDayOfTheZone) {
    const QDateTime lateUtc(QDate(2026, 3, 5), QTime(20, 0), utc);
    // 20:00 UTC is 04:00 on the 6th in Shanghai, but 15:00 on the 5th in New York.
    EXPECT_EQ(formatLocalizedDate(catalogueFor("zh_CN"), lateUtc, QTimeZone("Asia/Shanghai")), "2026/3/6");
    EXPECT_EQ(formatLocalizedDate(catalogueFor("zh_CN"), lateUtc, QTimeZone("America/New_York")), "2026/3/5");
}

TEST(DateFormatting, ZonesGivenByTheirOffsetTellThatOffsetsTime) {
    const QDateTime lateUtc(QDate(2026, 3, 5), QTime(20, 0), utc);
    EXPECT_EQ(formatLocalizedDateTime(catalogueFor("zh_CN"), lateUtc, QTimeZone(8 * 3600)), "2026/3/6 04:00");
    // Minus five and a half hours turns 20:00 into 14:30 on the same day.
    EXPECT_EQ(formatLocalizedDateTime(catalogueFor("zh_CN"), lateUtc, QTimeZone(-(5 * 3600 + 30 * 60))),
              "2026/3/5 14:30");
}

TEST(DateFormatting, DateStringsParseLenientlyOrComeBackUnchanged) {
    const auto zh = catalogueFor("zh_CN");
    EXPECT_EQ(formatLocalizedDateString(zh, ""), "");
    EXPECT_EQ(formatLocalizedDateString(zh, "next week"), "next week");
    EXPECT_EQ(formatLocalizedDateString(zh, "2026-03-05"), "2026/3/5");
    EXPECT_EQ(formatLocalizedDateString(zh, "2026-03-05 10:30"), "2026/3/5");
    // February 2026 has 28 days, so day 30 runs over by two into March 2.
    EXPECT_EQ(formatLocalizedDateString(zh, "2026-02-30"), "2026/3/2");
    EXPECT_EQ(formatLocalizedDateString(zh, "2026-03-05T10:30:00.250Z"),
              formatLocalizedDate(zh, QDateTime(QDate(2026, 3, 5), QTime(10, 30, 0, 250), utc)));
    // Full-width digits and a trailing line break both stop the parse, so the text comes back as
    // given.
    EXPECT_EQ(formatLocalizedDateString(zh, "２０２６-03-05"), "２０２６-03-05");
    EXPECT_EQ(formatLocalizedDateString(zh, "2026-03-05\n"), "2026-03-05\n");
}

}  // namespace
}  // namespace verdane
