// The practice service as a new account meets it: an empty calendar it can
// arrange, slots that keep what was recorded in them across edits, entries
// that carry the calendar occurrence they recorded, plan steps completed by
// their entries and imported content that keeps its description.
#include "tests/support/test_service.h"
#include "tests/tools/service_user.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Monday 2026-03-02 10:05 in UTC+8; the day's one time is 10:00.
constexpr qint64 kNow = 1772417100000;
// Five minutes are 300,000 ms, so this is 1772416800000, the scheduledAt expected of the 10:00
// slot.
constexpr qint64 kTenOClock = kNow - 5 * 60'000;

class PracticeServiceTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        ServiceUser::seedAccount(service());
        // Fixes the practice clock at kNow, so the expected slot does not depend on the day or
        // hour the test runs.
        service().setState(QStringLiteral("practice_clock"), Json{{"now", kNow}});
        user_.emplace(service());
    }
    const ServiceUser& user() const { return *user_; }
    // Sends requestId as the Idempotency-Key and, when a version is given, that number as
    // If-Match. Bodies with a requestId field of their own must be given the same value by the
    // caller.
    Json write(const QByteArray& method, const QString& path, const Json& body, const char* requestId,
               std::optional<qint64> version = std::nullopt) const {
        QList<QByteArray> headers{QByteArray("Idempotency-Key: ") + requestId};
        if (version) {
            headers.append("If-Match: " + QByteArray::number(*version));
        }
        return user().call(method, path, body, headers);
    }
    // A definition with one daily time, 10:00, for `planId`, under the time entry id `timeId`.
    static Json definition(const std::string& planId, const char* timeId) {
        // Minute 600 is 10 * 60, counted from midnight. All seven weekdays are listed, so the
        // Monday of kNow has a slot whichever day the numbering starts with. The plan and the time
        // are tied together by planId.
        return Json{{"earlyMinutes", 15},
                    {"lastWindowMinutes", 60},
                    {"plans", Json::array({Json{{"planId", planId}, {"repeat", true}, {"missPolicy", "KEEP"}, {"groupId", nullptr}}})},
                    {"times", Json::array({Json{{"id", timeId}, {"minute", 600}, {"weekdays", {1, 2, 3, 4, 5, 6, 7}}, {"planId", planId}}})}};
    }
    // Fetches the calendar again on each call and finds the slot by its time, since the time
    // entry's id changes between saves. When no slot matches, the failure is recorded and an empty
    // object returned, so the caller's own checks fail on absent fields.
    Json slotAtTen() const {
        Json calendar = user().call("GET", "/api/practice/calendar")["data"];
        for (Json slot : calendar["schedule"]) {
            if (slot["scheduledAt"] == kTenOClock) {
                return slot;
            }
        }
        ADD_FAILURE() << "no slot at 10:00 in " << calendar.dump();
        return Json::object();
    }

private:
    std::optional<ServiceUser> user_;
};

TEST_F(PracticeServiceTest, ANewAccountArrangesItsCalendarAndKeepsWhatItRecorded) {
    Json empty = user().call("GET", "/api/practice/calendar");
    ASSERT_EQ(empty["code"], 200) << empty.dump();
    // The null default makes an absent field fail the comparison with a readable message.
    EXPECT_EQ(empty["data"].value("enabled", Json()), false);
    EXPECT_EQ(empty["data"].value("version", Json()), 0);
    // Here the default is true, so the field may be absent; only an explicit false fails.
    EXPECT_NE(empty["data"].value("available", true), false);
    EXPECT_EQ(empty["data"].value("schedule", Json()), Json::array());
    EXPECT_EQ(empty["data"].value("plans", Json()), Json::array());

    Json plan = write("POST", "/api/practice/calendar/plans",
                            {{"requestId", "r-plan"}, {"name", "Ten good seeds"}, {"itemOrder", {"1", "2"}}}, "r-plan");
    ASSERT_EQ(plan["code"], 200) << plan.dump();
    const std::string planId = plan["data"]["planId"];
    // Version 0 is what the empty calendar reported above. The second save, further down, sends 1.
    Json saved = write("PUT", "/api/practice/calendar",
                             {{"requestId", "r-save-1"}, {"definition", definition(planId, "t-first")}}, "r-save-1", 0);
    ASSERT_EQ(saved["code"], 200) << saved.dump();
    EXPECT_EQ(saved["data"]["enabled"], true);

    Json slot = slotAtTen();
    // A string is required here because the entry sends this id back to say which slot it records.
    ASSERT_TRUE(slot["allocationId"].is_string()) << slot.dump();
    Json entry = user().call("POST", "/api/practice/entries",
                                   {{"entryId", "e-1"},
                                    {"type", "STANDARD"},
                                    {"createdAt", kNow},
                                    {"planId", planId},
                                    {"occurrenceId", slot["occurrenceId"]},
                                    {"calendarAllocationId", slot["allocationId"]}});
    ASSERT_EQ(entry["code"], 200) << entry.dump();
    Json occurrence = entry["data"].value("calendarOccurrence", Json());
    ASSERT_TRUE(occurrence.is_object()) << entry.dump();
    // The entry's answer must describe the same slot the calendar gave: same time, same
    // allocation, same occurrence.
    EXPECT_EQ(occurrence["scheduledAt"], kTenOClock);
    EXPECT_EQ(occurrence["calendarAllocationId"], slot["allocationId"]);
    EXPECT_EQ(occurrence["occurrenceId"], slot["occurrenceId"]);
    // Asks the calendar again, so the link is checked from the slot's side too.
    EXPECT_EQ(slotAtTen().value("completedEntryId", Json()), "e-1");

    // The editor gives the same time a new entry id; the recorded slot stays recorded.
    Json edited = write("PUT", "/api/practice/calendar",
                              {{"requestId", "r-save-2"}, {"definition", definition(planId, "t-renewed")}}, "r-save-2", 1);
    ASSERT_EQ(edited["code"], 200) << edited.dump();
    // Found by its time again, because only the id of the time entry was changed by the edit.
    Json after = slotAtTen();
    EXPECT_EQ(after.value("status", Json()), "COMPLETED") << after.dump();
    EXPECT_EQ(after.value("completedEntryId", Json()), "e-1");
}

TEST_F(PracticeServiceTest, AServiceWithoutTheCalendarStillAnswersNotFound) {
    // An explicit null for u1 is not the same as no state: the new account in the test above has
    // none and gets an empty calendar with code 200.
    service().setState(QStringLiteral("practice"), Json{{"u1", {{"calendar", nullptr}}}});
    EXPECT_EQ(user().call("GET", "/api/practice/calendar")["errorCode"], "PRACTICE_CALENDAR_NOT_FOUND");
}

TEST_F(PracticeServiceTest, AnEntryCompletesTheSeedCycleStepItRecords) {
    // Two steps that differ only in their ids. Only s-1 is recorded, so s-2 shows whether the
    // entry completes more than its own step.
    Json step{{"stepId", "s-1"}, {"seedId", 1}, {"status", "PENDING"}, {"completedEntryId", nullptr}};
    Json open{{"stepId", "s-2"}, {"seedId", 2}, {"status", "PENDING"}, {"completedEntryId", nullptr}};
    // The practice document is keyed by user id and, inside plans, by plan id.
    service().setState(QStringLiteral("practice"),
                       Json{{"u1",
                             {{"plans",
                               {{"p-1",
                                 {{"planId", "p-1"},
                                  {"type", "STANDARD"},
                                  {"standardMode", "SEED_CYCLE"},
                                  {"status", "ACTIVE"},
                                  {"version", 1},
                                  {"steps", {step, open}}}}}}}}});
    // For this plan the occurrenceId is a stepId, and no calendarAllocationId is sent.
    Json entry = user().call(
        "POST", "/api/practice/entries",
        {{"entryId", "e-1"}, {"type", "STANDARD"}, {"createdAt", kNow}, {"planId", "p-1"}, {"occurrenceId", "s-1"}});
    ASSERT_EQ(entry["code"], 200) << entry.dump();

    Json steps = user().call("GET", "/api/practice/plans/p-1")["data"]["steps"];
    // Stops here on a wrong count, before the steps are read by index.
    ASSERT_EQ(steps.size(), 2u) << steps.dump();
    EXPECT_EQ(steps[0]["status"], "COMPLETED");
    EXPECT_EQ(steps[0]["completedEntryId"], "e-1");
    EXPECT_EQ(steps[1]["status"], "PENDING");
    EXPECT_TRUE(steps[1]["completedEntryId"].is_null());
}

TEST_F(PracticeServiceTest, AnImportedConfigurationKeepsItsDescription) {
    // The configuration travels as text: dump() turns it into a string, which becomes the value of
    // the json field.
    Json content{{"name", "n"}, {"description", "d"}, {"items", Json::array({Json{{"key", "a"}, {"name", "A"}}})}};
    Json imported =
        write("POST", "/api/practice/configurations/import-json", {{"json", content.dump()}}, "r-import");
    ASSERT_EQ(imported["code"], 200) << imported.dump();
    // The list is a separate request, so it shows the description was stored and not merely
    // repeated in the import's answer.
    Json listed = user().call("GET", "/api/practice/configurations?includeArchived=true")["data"];
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0].value("description", Json()), "d");
    EXPECT_EQ(imported["data"]["version"].value("description", Json()), "d");
}

}  // namespace
}  // namespace verdane::test
