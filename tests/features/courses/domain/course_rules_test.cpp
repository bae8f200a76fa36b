// The shared course rules as tables: times, access, participation, term ends,
// check-in scopes and the keys the caches use.
#include "core/error/data_format_exception.h"
#include "core/localization/course_time.h"
#include "features/courses/domain/course_rules.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

// A fixed instant passed in as the current time, so that boundary rows can be written as exact
// offsets such as kNow - 1 and kNow + 1.
constexpr qint64 kNow = 1767225600000;  // 2026-01-01T00:00:00Z

// A number is read as epoch milliseconds and shown at UTC+8, month and day without padding, hour
// and minute with it. 1767196800000 is 16:00 UTC on 31 December, hence 2026/1/1 00:00. A
// fractional number still gives its minute, while digits held as text count as no time, just as
// null does.
TEST(FormatCourseTime, WritesTheBusinessTimeAtUtcPlusEight) {
    struct Case {
        const char* language;
        Json value;
        QString expected;
    };
    const Case cases[] = {
        // 22:13 UTC is 06:13 of the next day at UTC+8.
        {"zh_CN", Json(qint64(1767219180000)), "2026/1/1 06:13"},
        {"zh_CN", Json(qint64(1767196800000)), "2026/1/1 00:00"},
        {"zh_CN", Json(1767219180999.75), "2026/1/1 06:13"},
        {"zh_CN", Json("1767132780000"), "未设置"},
        {"en", Json(), "Not set"},
        {"zh_CN", Json(qint64(1736028780000)), "2025/1/5 06:13"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatCourseTime(catalogueFor(c.language), c.value), c.expected) << c.value.dump();
    }
}

TEST(CourseAccess, OpensAndRunsByItsMembers) {
    // The other items copy this one and change a single member, so a failing row points straight
    // at that member. The running time includes startAt and excludes endAt: a term that ends at
    // kNow is already over at kNow.
    const Json running{{"status", "ONGOING"}, {"currentParticipant", true}, {"canEnter", true},
                       {"startAt", kNow}, {"endAt", kNow + 1000}};
    struct Case {
        const char* name;
        Json item;
        bool ongoing;
    };
    Json endsNow = running;
    endsNow["endAt"] = kNow;
    Json notParticipant = running;
    notParticipant["currentParticipant"] = false;
    // The same instant as kNow, but as text: a time of the wrong type makes the course not ongoing
    // instead of being converted.
    Json textStart = running;
    textStart["startAt"] = "1767225600000";
    const Case cases[] = {
        {"starts now", running, true},
        {"ends now", endsNow, false},
        {"not a participant", notParticipant, false},
        {"start as text", textStart, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CourseAccess::ongoing(c.item, kNow), c.ongoing) << c.name;
    }
    // Readable history is enough to open a course that cannot be entered. The flags must be real
    // booleans: the text "true" does not count, and a missing flag reads as false.
    EXPECT_TRUE(CourseAccess::canOpen(Json{{"canEnter", false}, {"canReadHistory", true}}));
    EXPECT_FALSE(CourseAccess::canOpen(Json{{"canEnter", "true"}}));
    EXPECT_FALSE(CourseAccess::canEnterCourse(Json::object()));
}

TEST(TermParticipationLabel, TakesTheFirstRuleThatApplies) {
    struct Case {
        Json term;
        const char* expected;
    };
    // Order matters where several rules fit. A revoked enrollment is named only while history is
    // readable and otherwise reads as not joined; a canceled term wins over canEnter; history
    // without canEnter hides the ongoing status. Only then does canEnter give the joined label,
    // and a status it does not know, such as PAUSED, leaves the second half out.
    const Case cases[] = {
        {Json{{"enrollmentStatus", "REVOKED"}, {"canReadHistory", true}}, "资格已撤销 · 历史可读"},
        {Json{{"enrollmentStatus", "REVOKED"}, {"canEnter", false}, {"canReadHistory", false}}, "尚未参加"},
        {Json{{"status", "CANCELED"}, {"canEnter", true}}, "已取消 · 历史可读"},
        {Json{{"status", "ONGOING"}, {"canReadHistory", true}}, "历史记录"},
        {Json{{"status", "ONGOING"}, {"canEnter", true}}, "已参加 · 进行中"},
        {Json{{"status", "UPCOMING"}, {"canEnter", true}}, "已参加 · 尚未开始"},
        {Json{{"status", "ENDED"}, {"canEnter", true}}, "已参加 · 已结束"},
        {Json{{"status", "PAUSED"}, {"canEnter", true}}, "已参加"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(termParticipationLabel(c.term), QString::fromUtf8(c.expected)) << c.term.dump();
    }
}

TEST(CourseTermHasEnded, ByStatusThenByEnd) {
    struct Case {
        Json term;
        bool ended;
    };
    // CANCELED decides before the time does, so a canceled term whose end has passed still does
    // not count as ended, and ENDED needs no endAt. Otherwise the end is inclusive: endAt equal to
    // kNow has ended, one millisecond later has not, and a missing endAt leaves the term open.
    const Case cases[] = {
        {Json{{"status", "CANCELED"}, {"endAt", kNow - 1}}, false},
        {Json{{"status", "ENDED"}}, true},
        {Json{{"status", "ONGOING"}, {"endAt", kNow}}, true},
        {Json{{"status", "ONGOING"}, {"endAt", kNow + 1}}, false},
        {Json{{"status", "ONGOING"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(courseTermHasEnded(c.term, kNow), c.ended) << c.term.dump();
    }
}

TEST(CheckinMatchesTerm, ByCourseAndScope) {
    struct Case {
        Json checkin;
        bool matches;
    };
    // The rows are matched against course 12, stage 4 and term 31. The course must agree before
    // the scope counts. In the TERM row the match is the second entry, so the whole access list
    // has to be searched; a missing list or an unknown scope matches nothing.
    const Case cases[] = {
        {Json{{"courseId", 12}, {"scope", "COURSE"}}, true},
        {Json{{"courseId", 13}, {"scope", "COURSE"}}, false},
        {Json{{"courseId", 12}, {"scope", "STAGE"}, {"stageId", 4}}, true},
        {Json{{"courseId", 12}, {"scope", "STAGE"}, {"stageId", 5}}, false},
        {Json{{"courseId", 12}, {"scope", "TERM"}, {"termAccesses", Json::array({Json{{"termId", 30}}, Json{{"termId", 31}}})}}, true},
        {Json{{"courseId", 12}, {"scope", "TERM"}}, false},
        {Json{{"courseId", 12}, {"scope", "GLOBAL"}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkinMatchesTerm(c.checkin, 12, 4, 31), c.matches) << c.checkin.dump();
    }
    // A missing list is merely no match, but a list entry that is not an object is malformed data
    // and must throw rather than be skipped.
    EXPECT_THROW(checkinMatchesTerm(Json{{"courseId", 12}, {"scope", "TERM"}, {"termAccesses", Json::array({1})}}, 12, 4, 31),
                 DataFormatException);
}

TEST(CourseServicePoints, SumInTenthsForTheCourseOrTheTerm) {
    const Json points{{"total", 9},
                      {"courseTerms", Json::array({Json{{"courseId", 12}, {"termId", 31}, {"total", 1.25}},
                                                   Json{{"courseId", 12}, {"termId", 32}, {"total", 2.35}},
                                                   Json{{"courseId", 13}, {"termId", 31}, {"total", 5}},
                                                   Json{{"courseId", 12}, {"termId", 33}}})}};
    struct Case {
        std::optional<qint64> termId;
        QString expected;
    };
    // Each total is rounded to tenths before adding: 1.25 becomes 1.3 and 2.35 becomes 2.4, which
    // gives 3.7, whereas rounding the raw sum 3.60 would give 3.6. Without a term the whole course
    // is summed; the top-level total 9 and course 13 stay out, and term 33 without a total adds
    // zero.
    const Case cases[] = {{std::nullopt, "3.7"}, {31, "1.3"}, {32, "2.4"}, {33, "0.0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(courseOneDecimal(courseServicePoints(points, 12, c.termId)), c.expected);
    }
    const Json tenths{{"courseTerms", Json::array({Json{{"courseId", 1}, {"total", 0.1}}, Json{{"courseId", 1}, {"total", 0.2}}})}};
    // An exact comparison on purpose: adding 0.1 and 0.2 as doubles gives slightly more than 0.3,
    // while 1 + 2 whole tenths divided by 10 gives the same double as the literal.
    EXPECT_EQ(courseServicePoints(tenths, 1, std::nullopt), 0.3);
    EXPECT_EQ(courseServicePoints(Json::object(), 12, std::nullopt), 0.0);
    EXPECT_EQ(courseOneDecimal(Json("3")), QStringLiteral("—"));
    EXPECT_EQ(courseNumberText(Json(2)), QStringLiteral("2"));
    EXPECT_EQ(courseNumberText(Json(2.5)), QStringLiteral("2.5"));
}

TEST(CourseKeys, NameRecordsAndCachedReads) {
    EXPECT_EQ(assignmentKey(12, 7, 3), QStringLiteral("12:7:3"));
    EXPECT_NE(assignmentKey(12, 7, 3), assignmentKey(12, 7, 4));
    // The members come out ordered by name, not as the literal lists them, so equal records give
    // equal text.
    EXPECT_EQ(courseRecordText(Json{{"termId", 31}, {"courseId", 12}, {"stageId", 4}}),
              QStringLiteral("(courseId: 12, stageId: 4, termId: 31)"));
    EXPECT_EQ(courseRecordText(Json{{"submissionId", "s-1"}, {"courseId", 12}}),
              QStringLiteral("(courseId: 12, submissionId: s-1)"));
    EXPECT_EQ(courseCacheDocumentId(QStringLiteral("/courses/12/stages/4/terms/31/overview"), Json::object()),
              QStringLiteral("/courses/12/stages/4/terms/31/overview:{}"));
    // The parameters are part of the id as compact JSON, and even an empty set leaves its ":{}".
    // Another spelling of the same parameters would miss documents that are already cached.
    EXPECT_EQ(courseCacheDocumentId(QStringLiteral("/x"), Json{{"assignmentId", 7}, {"page", 1}, {"size", 100}}),
              QStringLiteral("/x:{\"assignmentId\":7,\"page\":1,\"size\":100}"));
    // A name of blanks only, a missing name and one that is not text are all dropped together with
    // their separator.
    EXPECT_EQ(courseHierarchyTitle(Json{{"courseName", "A"}}, Json{{"stageName", "  "}, {"termName", "T"}}),
              QStringLiteral("A · T"));
    EXPECT_EQ(courseHierarchyTitle(Json{{"courseName", 3}}, Json{{"stageName", "S"}}), QStringLiteral("S"));
}

}  // namespace
}  // namespace verdane
