// The rules of the course-service journal: keys, the record check before a
// send, the answer check, and which refusals leave a record releasable.
#include "features/course_services/domain/course_service_journal.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Exercises the journal functions on plain JSON records, with no service or storage behind them. A
// record carries the key and kind that identify it, the body to send, and the attempts and
// rejected fields that decide whether it may be released. The tests follow its life: key and
// request are built, the record is checked, the answer is matched, and a failure is recorded. The
// attempts parameter lets the last test start from a record that was never sent.
Json summaryRecord(qint64 attempts = 1) {
    return Json{{"schema", 1},
                {"key", "summary:7:31"},
                {"kind", "SUMMARY"},
                {"requestId", "r-1"},
                {"body",
                 {{"summaryId", 7}, {"termId", 31}, {"expectedVersion", 2}, {"action", "SUBMIT"}, {"answers", {{"a", 1}}}}},
                {"attempts", attempts},
                {"rejected", false},
                {"createdAt", 1}};
}

// The key is built from the invocationId in the body, just as the summary record's key comes from
// its summaryId and termId.
Json feedbackRecord() {
    return Json{{"schema", 1},          {"key", "feedback:inv-1"}, {"kind", "FEEDBACK"}, {"requestId", "r-2"},
                {"body", {{"invocationId", "inv-1"}, {"complaint", "wrong"}, {"courseContextConsent", false}}},
                {"attempts", 1},         {"rejected", false},       {"createdAt", 1}};
}

TEST(CourseServiceJournalTest, KeysAndRequests) {
    EXPECT_EQ(teamSummaryKey(7, 31), QStringLiteral("summary:7:31"));
    EXPECT_EQ(aiFeedbackKey(QStringLiteral("inv"), QStringLiteral("conv")), QStringLiteral("feedback:inv"));
    // The invocation id wins when both are given; the conversation id is used only without it.
    EXPECT_EQ(aiFeedbackKey(std::nullopt, QStringLiteral("conv")), QStringLiteral("feedback:conv"));

    EXPECT_EQ(courseServiceRequestPath(summaryRecord()), QStringLiteral("/team-summaries/7/terms/31/submission"));
    // summaryId and termId go into the path and are left out of the body, while requestId is added
    // at the end. Comparing the dumped text also fixes the order of the fields.
    EXPECT_EQ(json::dump(courseServiceRequestBody(summaryRecord())),
              QStringLiteral(R"({"expectedVersion":2,"action":"SUBMIT","answers":{"a":1},"requestId":"r-1"})"));
    EXPECT_EQ(courseServiceRequestPath(feedbackRecord()), QStringLiteral("/ai-feedback"));
    EXPECT_EQ(courseServiceRequestBody(feedbackRecord())["requestId"], "r-2");
    EXPECT_EQ(courseServiceRequestBody(feedbackRecord())["complaint"], "wrong");
}

TEST(CourseServiceJournalTest, RecordsThatMustNotBeSent) {
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
        QString message;  // empty: the record passes
    };
    // The key must agree with the ids in the body: term 32 in the key against 31 in the body is
    // refused. The ids must also be stored as integers, so "7" and 31.0 fail even though they
    // would print or compare as the same number.
    const Case cases[] = {
        {"whole", [](Json&) {}, {}},
        {"body not an object", [](Json& r) { r["body"] = Json::array(); }, QStringLiteral("缺少对象数据")},
        {"unknown kind", [](Json& r) { r["kind"] = "OTHER"; }, QStringLiteral("本机原请求无法读取")},
        {"key of another term", [](Json& r) { r["key"] = "summary:7:32"; }, QStringLiteral("本机原请求归属不一致")},
        {"summary id as text", [](Json& r) { r["body"]["summaryId"] = "7"; }, QStringLiteral("本机原请求归属不一致")},
        {"term id real", [](Json& r) { r["body"]["termId"] = 31.0; }, QStringLiteral("本机原请求归属不一致")},
    };
    for (const Case& c : cases) {
        Json record = summaryRecord();
        c.damage(record);
        // Stays empty when the check passes. Both exception types are caught because only the
        // message is compared.
        QString message;
        try {
            checkCourseServiceRecord(record);
        } catch (const DataFormatException& error) {
            message = error.message();
        } catch (const FormatException& error) {
            message = error.message();
        }
        EXPECT_EQ(message, c.message) << c.name;
    }
    EXPECT_NO_THROW(checkCourseServiceRecord(feedbackRecord()));
}

TEST(CourseServiceJournalTest, AnswersThatSettleARecord) {
    const Json summaryAnswer{{"userId", "u1"}, {"version", 3}, {"submissionId", "ts-1"}, {"summaryId", 7}, {"termId", 31}};
    // Version 1.5 is intended to match: the version has to be a number, but not a whole one.
    const Json caseAnswer{{"userId", "u1"}, {"version", 1.5}, {"caseId", "c-1"}, {"complaint", "wrong"}};
    struct Case {
        const char* name;
        Json record;
        Json answer;
        std::function<void(Json&)> change;
        bool matches;
    };
    // A match needs the right user, a numeric version, a text id and the same target as the
    // record. The complaint is compared exactly, so the leading space in " wrong" is enough to
    // reject the answer.
    const Case cases[] = {
        {"summary", summaryRecord(), summaryAnswer, [](Json&) {}, true},
        {"other user", summaryRecord(), summaryAnswer, [](Json& a) { a["userId"] = "u2"; }, false},
        {"no version", summaryRecord(), summaryAnswer, [](Json& a) { a.erase("version"); }, false},
        {"version as text", summaryRecord(), summaryAnswer, [](Json& a) { a["version"] = "3"; }, false},
        {"numeric submission id", summaryRecord(), summaryAnswer, [](Json& a) { a["submissionId"] = 5; }, false},
        {"other summary", summaryRecord(), summaryAnswer, [](Json& a) { a["summaryId"] = 8; }, false},
        {"other term", summaryRecord(), summaryAnswer, [](Json& a) { a["termId"] = 30; }, false},
        {"case", feedbackRecord(), caseAnswer, [](Json&) {}, true},
        {"numeric case id", feedbackRecord(), caseAnswer, [](Json& a) { a["caseId"] = 1; }, false},
        {"other complaint", feedbackRecord(), caseAnswer, [](Json& a) { a["complaint"] = " wrong"; }, false},
        {"not an object", feedbackRecord(), Json::array(), [](Json&) {}, false},
    };
    for (const Case& c : cases) {
        Json answer = c.answer;
        c.change(answer);
        EXPECT_EQ(courseServiceAnswerMatches(c.record, answer, QStringLiteral("u1")), c.matches) << c.name;
    }
}

TEST(CourseServiceJournalTest, DefiniteRefusals) {
    struct Case {
        std::optional<QString> code;
        std::optional<int> status;
        bool definite;
    };
    // A refusal is definite only with both an error code and one of the statuses 400, 403, 404,
    // 409 or 422. Timeouts, throttling, server errors and 401 leave the outcome open.
    // TEAM_SUMMARY_REQUEST_CONFLICT is an exception: it is not definite in spite of its 409.
    const Case cases[] = {
        {QStringLiteral("X"), 400, true},
        {QStringLiteral("X"), 403, true},
        {QStringLiteral("X"), 404, true},
        {QStringLiteral("X"), 409, true},
        {QStringLiteral("X"), 422, true},
        {QStringLiteral("X"), 408, false},
        {QStringLiteral("X"), 429, false},
        {QStringLiteral("X"), 500, false},
        {QStringLiteral("X"), 401, false},
        {QStringLiteral("TEAM_SUMMARY_REQUEST_CONFLICT"), 409, false},
        {std::nullopt, 409, false},
        {QStringLiteral("NETWORK_UNAVAILABLE"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(courseServiceDefiniteRefusal(c.code, c.status), c.definite)
            << c.code.value_or("-").toStdString() << " " << c.status.value_or(0);
    }
}

// Attempt after attempt: whether the record ends rejected and releasable.
TEST(CourseServiceJournalTest, ARecordStaysReleasableWhileEveryAttemptWasRefused) {
    struct Case {
        const char* name;
        std::vector<bool> attempts;  // true: definitely refused, false: no answer
        bool rejected;
        bool releasable;
    };
    // A refusal proves that nothing was stored only if no attempt went unanswered. In {true,
    // false, true} the second attempt may have reached the service, so the third refusal cannot
    // make the record releasable again. In {false, true} the first attempt was already lost, so
    // the later refusal does not even mark the record rejected.
    const Case cases[] = {
        {"refused once", {true}, true, true},
        {"no answer once", {false}, false, false},
        {"refused, replay refused", {true, true}, true, true},
        {"refused, replay without answer", {true, false}, true, false},
        {"refused, lost replay, refused again", {true, false, true}, true, false},
        {"lost, then refused", {false, true}, false, false},
    };
    for (const Case& c : cases) {
        Json record = summaryRecord(0);
        for (const bool refused : c.attempts) {
            // The attempt is counted before its outcome is applied, so the first one runs as
            // number 1.
            record["attempts"] = record["attempts"].get<qint64>() + 1;
            // An empty result means the failure changes nothing in the record, and the loop
            // carries on with the current one.
            if (auto next = courseServiceRecordAfterFailure(record, refused, QStringLiteral("X"))) {
                record = *next;
            }
        }
        EXPECT_EQ(record["rejected"].get<bool>(), c.rejected) << c.name;
        EXPECT_EQ(courseServiceReleasable(record), c.releasable) << c.name;
    }
    // A record rejected before the attempt of the refusal was kept.
    Json legacy = summaryRecord(1);
    legacy["rejected"] = true;
    EXPECT_TRUE(courseServiceReleasable(legacy));
    // With one attempt the refusal can only belong to that attempt. With two it is unknown whether
    // the other was answered, so the record is held back.
    legacy["attempts"] = 2;
    EXPECT_FALSE(courseServiceReleasable(legacy));
}

}  // namespace
}  // namespace verdane::test
