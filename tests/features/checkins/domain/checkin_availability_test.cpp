// The reason a check-in takes no submission, and the scope names, in the three languages.
#include "features/checkins/domain/checkin_availability.h"

#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Each row turns a small check-in definition into the message shown when no submission is
// possible, and compares it in simplified Chinese, traditional Chinese and English. The
// definitions hold only the members the message depends on, so a row shows exactly what led to its
// text. The second test does the same for the names of the scopes.
TEST(CheckinAvailability, MessageTable) {
    struct Case {
        Json definition;
        const char* simplified;
        const char* traditional;
        const char* english;
    };
    // A blocked code is looked at before the remaining count: the first row has 3 left and still
    // reads as used up, and a closed window with 0 left reads as closed. Without a code, both 0
    // and -1 mean used up, and the unit picks the wording. Neither a code nor a count, or an
    // unknown code, leads to the request to update the app.
    const Case cases[] = {
        {{{"submissionBlockedCode", "TAVIX_CHECKIN_FREQUENCY_LIMIT"}, {"frequencyUnit", "WEEK"}, {"currentPeriodRemaining", 3}},
         "本周打卡次数已用完", "本週打卡次數已用完", "No check-ins left this week"},
        {{{"frequencyUnit", "DAY"}, {"currentPeriodRemaining", 0}}, "本日打卡次数已用完", "本日打卡次數已用完", "No check-ins left today"},
        {{{"frequencyUnit", "MONTH"}, {"currentPeriodRemaining", -1}}, "本月打卡次数已用完", "本月打卡次數已用完", "No check-ins left this month"},
        {{{"frequencyUnit", "TOTAL"}, {"currentPeriodRemaining", 0}}, "可用打卡次数已用完", "可用打卡次數已用完", "No check-ins remaining"},
        {{{"frequencyUnit", "DAY"}}, "请更新客户端以查看这项打卡", "請更新用戶端以查看這項打卡", "Update the app to view this check-in"},
        {{{"submissionBlockedCode", "COURSE_CHECKIN_WINDOW_CLOSED"}, {"currentPeriodRemaining", 0}},
         "本期打卡已截止，仍可查看历史记录。", "本期打卡已截止，仍可查看歷史記錄。", "This check-in has closed. Your history is still available."},
        {{{"submissionBlockedCode", "COURSE_CHECKIN_WINDOW_NOT_OPEN"}}, "这项打卡尚未开放。", "這項打卡尚未開放。", "This check-in is not open yet."},
        {{{"submissionBlockedCode", "COURSE_CHECKIN_NOT_VISIBLE"}}, "当前没有此项打卡资格，请联系课程管理员。",
         "目前沒有此項打卡資格，請聯絡課程管理員。", "You are not currently eligible for this check-in. Contact your course administrator."},
        {{{"submissionBlockedCode", "SOMETHING_NEW"}}, "请更新客户端以查看这项打卡", "請更新用戶端以查看這項打卡", "Update the app to view this check-in"},
    };
    for (const Case& c : cases) {
        // The definition itself labels a failure, as the rows have no names.
        SCOPED_TRACE(c.definition.dump());
        const TavixCheckin checkin = TavixCheckin::fromJson(c.definition);
        EXPECT_EQ(checkinAvailabilityMessage(test::simplified(), checkin), QString::fromUtf8(c.simplified));
        EXPECT_EQ(checkinAvailabilityMessage(test::traditional(), checkin), QString::fromUtf8(c.traditional));
        EXPECT_EQ(checkinAvailabilityMessage(test::english(), checkin), QString::fromUtf8(c.english));
    }
}

TEST(CheckinAvailability, ScopeLabels) {
    EXPECT_EQ(checkinScopeLabel(test::simplified(), QStringLiteral("GLOBAL")), QStringLiteral("公开打卡"));
    EXPECT_EQ(checkinScopeLabel(test::english(), QStringLiteral("COURSE")), QStringLiteral("Course check-ins"));
    EXPECT_EQ(checkinScopeLabel(test::simplified(), QStringLiteral("STAGE")), QStringLiteral("本阶打卡"));
    EXPECT_EQ(checkinScopeLabel(test::simplified(), QStringLiteral("TERM")), QStringLiteral("本期专属打卡"));
    EXPECT_EQ(checkinScopeLabel(test::english(), QStringLiteral("TERM")), QStringLiteral("Term check-in"));
    // An unknown scope falls back to the same update text as an unknown blocked code, so a new
    // kind from the service does not show its raw name.
    EXPECT_EQ(checkinScopeLabel(test::english(), QStringLiteral("CLUB")), QStringLiteral("Update the app to view this check-in"));
}

}  // namespace
}  // namespace verdane
