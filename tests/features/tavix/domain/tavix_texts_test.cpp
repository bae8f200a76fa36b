// The words of the Tavix views in the three languages.
#include "features/tavix/domain/tavix_texts.h"

#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::english;
using test::simplified;
using test::traditional;

// Compares the texts shown for field issues, statuses, check-ins, scores and answers with literals
// in English, Simplified and Traditional Chinese. Each test builds small values, mostly by parsing
// JSON, and hands them to free functions that return the finished text. Apart from the score text,
// which is the same everywhere, the functions take the language as an argument, so no test sets or
// restores a current language. Texts are compared whole, except for the formatted date, so a
// change of wording or punctuation must be made here too.
TavixFormField fieldOf(const char* type, const char* label = "Mood") {
    return TavixFormField::fromJson(Json{{"fieldKey", "f"}, {"label", label}, {"type", type}});
}

TEST(TavixTexts, IssueTextsInThreeLanguages) {
    using K = TavixFieldIssueKind;
    // The third member is the limit that was broken; the text takes its number from there.
    const TavixFieldIssue minLength{fieldOf("LONG_TEXT", "Note"), K::minLength, TavixNumber::integer(10)};
    EXPECT_EQ(tavixFieldIssueText(english(), minLength), QStringLiteral("Enter at least 10 characters"));
    EXPECT_EQ(tavixFieldIssueText(simplified(), minLength), QStringLiteral("至少填写 10 个字"));
    EXPECT_EQ(tavixFieldIssueText(traditional(), minLength), QStringLiteral("至少填寫 10 個字"));
    // The last argument puts the field's label in front, for places where the text does not stand
    // next to its field.
    EXPECT_EQ(tavixFieldIssueText(english(), minLength, true), QStringLiteral("Note: Enter at least 10 characters"));

    const TavixFieldIssue choice{fieldOf("SINGLE_CHOICE"), K::choice, std::nullopt};
    // No "Mood: " is put in front here although it was asked for, because the sentence already
    // names the field.
    EXPECT_EQ(tavixFieldIssueText(english(), choice, true), QStringLiteral("Select Mood"));
    EXPECT_EQ(tavixFieldIssueText(traditional(), choice), QStringLiteral("請選擇Mood"));

    // The verb for a missing answer depends on the field type: a BOOLEAN is selected, an INTEGER
    // is filled in.
    EXPECT_EQ(tavixFieldIssueText(english(), {fieldOf("BOOLEAN"), K::required, std::nullopt}), QStringLiteral("Select Mood"));
    EXPECT_EQ(tavixFieldIssueText(simplified(), {fieldOf("INTEGER"), K::required, std::nullopt}), QStringLiteral("请填写Mood"));
    EXPECT_EQ(tavixFieldIssueText(english(), {fieldOf("DECIMAL"), K::minimum, TavixNumber::real(0.5)}),
              QStringLiteral("Must be at least 0.5"));
    EXPECT_EQ(tavixFieldIssueText(simplified(), {fieldOf("DECIMAL"), K::maximum, TavixNumber::integer(3)}),
              QStringLiteral("不能大于 3"));
    // A number of selections is shown whole, and 3.7 is cut to 3, not rounded to 4.
    EXPECT_EQ(tavixFieldIssueText(english(), {fieldOf("MULTIPLE_CHOICE"), K::maxSelections, TavixNumber::real(3.7)}),
              QStringLiteral("Select no more than 3"));
    // The text names the raw type, and the label in front is followed by a plain colon and a space
    // in Chinese too.
    EXPECT_EQ(tavixFieldIssueText(traditional(), {fieldOf("DATE"), K::unsupported, std::nullopt}, true),
              QStringLiteral("Mood: 暫不支援的欄位類型：DATE"));
}

TEST(TavixTexts, StatusTables) {
    EXPECT_EQ(tavixFeedbackStatusText(english(), QStringLiteral("INSUFFICIENT_BALANCE")), QStringLiteral("Insufficient points"));
    EXPECT_EQ(tavixFeedbackStatusText(traditional(), QStringLiteral("FAILED")), QStringLiteral("生成失敗"));
    // Codes are matched with their letter case, so this lower-case one falls through to the word
    // for an unknown status.
    EXPECT_EQ(tavixFeedbackStatusText(english(), QStringLiteral("succeeded")), QStringLiteral("Unknown"));
    EXPECT_EQ(tavixSubmissionStatusText(traditional(), QStringLiteral("RETURNED")), QStringLiteral("已退回"));
    EXPECT_EQ(tavixSubmissionStatusText(simplified(), QStringLiteral("DRAFT_READY")), QStringLiteral("待发布"));
    EXPECT_EQ(tavixSubmissionStatusText(simplified(), QStringLiteral("X")), QStringLiteral("未知"));
}

TEST(TavixTexts, UsageRemainingAndSequence) {
    const auto checkin = [](Json json) { return TavixCheckin::fromJson(json); };
    // A daily check-in without any counts reads as unlimited, so it is the missing counts that
    // decide and not the unit.
    EXPECT_EQ(tavixCheckinUsageText(english(), checkin({{"frequencyUnit", "DAY"}})), QStringLiteral("Unlimited check-ins"));
    EXPECT_EQ(tavixCheckinRemainingText(english(), checkin({{"frequencyUnit", "DAY"}})), QStringLiteral("Unlimited"));
    // With counts but no unit, the text names no period.
    const TavixCheckin generic = checkin({{"currentPeriodUsed", 1}, {"currentPeriodRemaining", 2}});
    EXPECT_EQ(tavixCheckinUsageText(english(), generic), QStringLiteral("1 used, 2 remaining"));
    EXPECT_EQ(tavixCheckinRemainingText(english(), generic), QStringLiteral("2 remaining"));
    // The same counts with a unit name the period, here the week.
    const TavixCheckin weekly = checkin({{"frequencyUnit", "WEEK"}, {"currentPeriodUsed", 1}, {"currentPeriodRemaining", 2}});
    EXPECT_EQ(tavixCheckinUsageText(traditional(), weekly), QStringLiteral("本週已用 1，剩餘 2"));
    EXPECT_EQ(tavixCheckinRemainingText(simplified(), weekly), QStringLiteral("本周剩余 2 次"));

    // The sequence stays 2, so only the period key can change the text.
    const auto record = [](Json key) {
        return TavixCheckinRecord::fromJson(Json{{"periodKey", key}, {"periodSequence", 2}});
    };
    // The part before the colon picks the period, and the rest is not shown. A key without a colon
    // is taken whole, which is why "D" still means a day.
    EXPECT_EQ(tavixCheckinSequenceText(english(), record("W:2026-02")), QStringLiteral("Check-in 2 that week"));
    EXPECT_EQ(tavixCheckinSequenceText(english(), record("D")), QStringLiteral("Check-in 2 that day"));
    EXPECT_EQ(tavixCheckinSequenceText(english(), record("X:1")), QStringLiteral("Check-in sequence: 2"));
    // "DW" begins like a day but gets the neutral text: the whole prefix must match, not just its
    // first letter. A null key is treated the same way.
    EXPECT_EQ(tavixCheckinSequenceText(english(), record("DW")), QStringLiteral("Check-in sequence: 2"));
    EXPECT_EQ(tavixCheckinSequenceText(traditional(), record(nullptr)), QStringLiteral("打卡序號：2"));
}

TEST(TavixTexts, DateTimeAndScores) {
    EXPECT_EQ(formatTavixDateTime(english(), std::nullopt), QStringLiteral("—"));
    // Zero is a real moment, the epoch, and must not be taken for a missing time and its dash.
    EXPECT_FALSE(formatTavixDateTime(english(), QDateTime::fromMSecsSinceEpoch(0)).isEmpty());
    // A real score keeps its ".0" and an integer score gets none, so the text shows how the number
    // was given.
    EXPECT_EQ(tavixScoreText(TavixNumber::real(85)), QStringLiteral("85.0"));
    EXPECT_EQ(tavixScoreText(TavixNumber::integer(85)), QStringLiteral("85"));
}

TEST(TavixTexts, DisplayedAnswers) {
    const TavixFormField choices = TavixFormField::fromJson(
        Json{{"fieldKey", "c"}, {"label", "Colours"}, {"type", "MULTIPLE_CHOICE"},
             {"constraints", {{"options", {Json{{"value", "r"}, {"label", "Red"}}, Json{{"value", "g"}, {"label", "Green"}}}}}}});
    // A value without an option is shown raw and keeps its place. The separator follows the
    // language: ", " in English and "、" in Chinese.
    EXPECT_EQ(displayTavixAnswerValue(english(), choices, Json{"r", "x", "g"}), QStringLiteral("Red, x, Green"));
    EXPECT_EQ(displayTavixAnswerValue(traditional(), choices, Json{"r", "g"}), QStringLiteral("Red、Green"));
    // An empty list and null both count as not answered.
    EXPECT_EQ(displayTavixAnswerValue(english(), choices, Json::array()), QStringLiteral("Not provided"));
    EXPECT_EQ(displayTavixAnswerValue(simplified(), choices, nullptr), QStringLiteral("未填写"));

    const TavixFormField flag = fieldOf("BOOLEAN");
    EXPECT_EQ(displayTavixAnswerValue(english(), flag, false), QStringLiteral("No"));
    // Only the JSON value true reads as yes here; the text "true" does not.
    EXPECT_EQ(displayTavixAnswerValue(english(), flag, "true"), QStringLiteral("No"));
    EXPECT_EQ(displayTavixAnswerValue(traditional(), flag, true), QStringLiteral("是"));

    const TavixFormField goal = fieldOf("GOAL", "Goal");
    // Covers the parts that must be left out: an empty description and a milestone that is no
    // object. A milestone without a date shows its content alone.
    const Json answer{{"title", "Run"},
                      {"description", ""},
                      {"milestones", {Json{{"date", "2026-03-01"}, {"content", "A"}}, Json{{"content", "B"}}, 5}}};
    // The remaining parts are joined with a blank line between them, and a date stands before its
    // content with one space.
    EXPECT_EQ(displayTavixAnswerValue(english(), goal, answer), QStringLiteral("Run\n\n2026-03-01 A\n\nB"));
    // A goal with an id but no title has nothing to show, so the prompt to select one appears
    // instead.
    EXPECT_EQ(displayTavixAnswerValue(english(), goal, Json{{"goalId", "g1"}}), QStringLiteral("Select Goal"));

    const TavixFormField plain = fieldOf("");
    // A field of an unknown type shows the value's own JSON text, so 3.0 keeps its decimal.
    EXPECT_EQ(displayTavixAnswerValue(english(), plain, 3.0), QStringLiteral("3.0"));
    EXPECT_EQ(displayTavixAnswerValue(english(), plain, 3), QStringLiteral("3"));
    // An empty text stays empty here and is not replaced by the words for a missing answer.
    EXPECT_EQ(displayTavixAnswerValue(english(), plain, ""), QString());
}

}  // namespace
}  // namespace verdane
