// Reading a submission and a comparison: status texts, the grade timeline,
// which fields count as changed and how a compared value is written.
#include "features/courses/domain/course_submission_rules.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

TEST(ComparisonValueText, WritesEachKindOfValueInTheAppLanguage) {
    struct Case {
        const char* language;
        Json value;
        QString expected;
    };
    // Null has its own wording, but an empty list gives empty text. List entries are joined with
    // the separator of the language, and a number inside a list is written out like the text
    // around it. An object has no readable form here and falls back to compact JSON.
    const Case cases[] = {
        {"zh_CN", Json(), "未填写"},
        {"zh_TW", Json(), "未填寫"},
        {"en", Json(), "Not provided"},
        {"zh_CN", Json(true), "是"},
        {"zh_TW", Json(false), "否"},
        {"en", Json(false), "No"},
        {"zh_CN", Json::array({"晨练", "晚练"}), "晨练、晚练"},
        {"zh_TW", Json::array({"晨練", 2}), "晨練、2"},
        {"en", Json::array({"morning", "evening"}), "morning, evening"},
        {"en", Json::array(), ""},
        {"zh_CN", Json("一段心得"), "一段心得"},
        {"en", Json(4.5), "4.5"},
        {"en", Json{{"a", 1}}, "{\"a\":1}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparisonValueText(catalogueFor(c.language), c.value), c.expected) << c.language << " " << c.value.dump();
    }
}

TEST(CourseAttemptTitle, LeavesOutBlankNamesInEveryLanguage) {
    struct Case {
        const char* language;
        QStringList names;
        QString expected;
    };
    // Names are tested after trimming, so "  " vanishes along with its separator and no title
    // starts with a stray dot. The attempt number stays even when no name is left; in English that
    // lone part then starts with a capital, "Attempt 2" instead of "attempt 2".
    const Case cases[] = {
        {"zh_CN", {"第一周心得", "2026 春季"}, "第一周心得 · 2026 春季 · 第 2 次"},
        {"zh_CN", {"第一周心得", ""}, "第一周心得 · 第 2 次"},
        {"zh_CN", {"", "2026 春季"}, "2026 春季 · 第 2 次"},
        {"zh_CN", {"  ", ""}, "第 2 次"},
        {"zh_CN", {}, "第 2 次"},
        {"zh_TW", {"第一週心得", ""}, "第一週心得 · 第 2 次"},
        {"en", {"Week one", "Spring"}, "Week one · Spring · attempt 2"},
        {"en", {"Week one", " "}, "Week one · attempt 2"},
        {"en", {""}, "Attempt 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(courseAttemptTitle(catalogueFor(c.language), c.names, QStringLiteral("2")), c.expected)
            << c.language << " " << c.names.join('|').toStdString();
    }
}

TEST(ComparisonSides, ShowInFullOnlyWithATextStatusAndAnObjectSnapshot) {
    struct Case {
        Json side;
        bool full;
    };
    // Both conditions are needed. An empty object is enough as a snapshot, an array is not, and
    // the status only has to be text. A null side is answered with false, so callers can pass a
    // side that has no data.
    const Case cases[] = {
        {Json{{"status", "GRADED"}, {"formSnapshot", Json::object()}}, true},
        {Json{{"status", "GRADED"}}, false},
        {Json{{"status", "GRADED"}, {"formSnapshot", Json::array()}}, false},
        {Json{{"status", 3}, {"formSnapshot", Json::object()}}, false},
        {Json{{"formSnapshot", Json::object()}}, false},
        {Json(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparisonSideShowsInFull(c.side), c.full) << c.side.dump();
    }
}

TEST(ComparisonChangedKeys, TakeOnlyChangedEntriesWithATextKey) {
    // Of six entries only essay and days pass. mood is unchanged, 7 is no text key, "yes" is not
    // the boolean true, and the bare text is no entry at all; each is skipped without spoiling the
    // rest.
    const Json fields = Json::array({Json{{"fieldKey", "essay"}, {"changed", true}},
                                     Json{{"fieldKey", "mood"}, {"changed", false}},
                                     Json{{"fieldKey", 7}, {"changed", true}},
                                     Json{{"fieldKey", "plan"}, {"changed", "yes"}},
                                     Json{{"fieldKey", "days"}, {"changed", true}}, Json("stray")});
    EXPECT_EQ(comparisonChangedKeys(fields), (QSet<QString>{"essay", "days"}));
    // Anything but a list gives an empty set rather than a failure.
    EXPECT_TRUE(comparisonChangedKeys(Json::object()).isEmpty());
}

TEST(CourseGradeTimelineRows, ListPublishedAndEarlierGradesOnlyFromTwoEntries) {
    const Json published{{"gradeId", 2}, {"status", "PUBLISHED"}};
    const Json earlier{{"gradeId", 1}, {"status", "SUPERSEDED"}};
    const Json draft{{"gradeId", 3}, {"status", "DRAFT"}};
    struct Case {
        Json timeline;
        Json rows;
    };
    // A single published grade gives no rows. Of three entries the draft is left out and the other
    // two keep the order of the timeline, here earlier before published. Two drafts leave nothing
    // to list, and a timeline that is not a list gives an empty list.
    const Case cases[] = {
        {Json::array({published}), Json::array()},
        {Json::array({earlier, draft, published}), Json::array({earlier, published})},
        {Json::array({draft, draft}), Json::array()},
        {Json::object(), Json::array()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(courseGradeTimelineRows(c.timeline), c.rows) << c.timeline.dump();
    }
}

TEST(CourseSubmissionStatusSource, NamesKnownStatesAndKeepsOthers) {
    EXPECT_EQ(courseSubmissionStatusSource("RETURNED"), "已打回");
    EXPECT_EQ(courseSubmissionStatusSource("DRAFT_READY"), "批改中");
    EXPECT_EQ(courseSubmissionStatusSource("AI_FAILED"), "等待批改处理");
    // A state without a known name comes back unchanged, so a status added by the service still
    // shows as something.
    EXPECT_EQ(courseSubmissionStatusSource("ARCHIVED"), "ARCHIVED");
}

}  // namespace
}  // namespace verdane
