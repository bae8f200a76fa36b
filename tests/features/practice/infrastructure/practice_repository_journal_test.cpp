/*
 * Exercises the write side of the practice repository: a write is stored as a pending request,
 * sent under its request id, and its record removed once the outcome is settled. The tests set the
 * state of a test service, script refusals, lost answers or delays, and compare the stored
 * journal, the idempotency keys the service received and the data it holds. Calendar reads and
 * writes first resend older calendar records in order, so several tests depend on who triggers
 * that recovery. The last test covers plan writes, with local checks before a request and a
 * version check by the service.
 */
#include "tests/features/practice/practice_repository_fixture.h"

#include "features/practice/infrastructure/practice_request_record.h"

#include <functional>

namespace verdane::test {
namespace practice_journal_test {
namespace {

namespace collection = practice_collection;

// A record in the journal stands for a write whose outcome is not settled, so the ids left over
// show which writes would be sent again.
class PracticeRepositoryJournalTest : public PracticeRepositoryFixture {
protected:
    // Tests choose the version to make a later save current or stale. Entry e1 is served too
    // because the append tests write to it.
    void serveCalendar(qint64 version = 1) {
        servePractice(Json{{"calendar", {{"enabled", true}, {"version", version}, {"plans", Json::array()}}},
                           {"entries", {{"e1", entryJson("e1", 10)}}}});
    }
    std::vector<Json> journal() { return await(repository->pendingRequests()); }
    QStringList journalIds() {
        QStringList ids;
        for (const Json& record : journal()) {
            ids.push_back(QString::fromStdString(record["requestId"].get<std::string>()));
        }
        return ids;
    }
    // A calendar write journalled earlier and never confirmed, as a previous run left it.
    void leaveCalendarRecord(const char* requestId, const char* name) {
        // Goes straight to the document store, so nothing is sent. The request id appears as
        // document key, in the body, in the header and in the record, the form durableRequest
        // stores, less the If-Match header that goes with a version.
        await(documents->put(collection::pendingRequests, requestId,
                             Json{{"method", "POST"},
                                  {"path", "/practice/calendar/plans"},
                                  {"body", {{"requestId", requestId}, {"name", name}, {"itemOrder", Json::array()}}},
                                  {"headers", {{"Idempotency-Key", requestId}}},
                                  {"requestId", requestId}}));
    }
    // Keeps repeats and the order of the recorded requests, so one comparison shows how often and
    // in which order writes went out. These paths start with /api, which journalled paths leave
    // out.
    QStringList keysSent(const char* method, const char* path) const {
        QStringList keys;
        for (const RecordedRequest& request : service().requests(QString::fromLatin1(method), QString::fromLatin1(path))) {
            keys.push_back(QString::fromUtf8(request.header("Idempotency-Key")));
        }
        return keys;
    }
    // Answers the given number of requests, after which the service behaves normally again. With
    // the default of one, the next send can succeed.
    static Script refusal(const char* method, const char* path, int status, int times = 1) {
        return Script{.method = method,
                      .path = path,
                      .times = times,
                      .status = status,
                      .envelope = Envelope{.code = status, .message = "refused", .errorCode = "PRACTICE_REFUSED"}};
    }
};

TEST_F(PracticeRepositoryJournalTest, ARequestIsJournalledBeforeItLeavesAndKeptUntilConfirmed) {
    serveCalendar();
    const Json body{{"requestId", "r1"}, {"actions", Json::array()}, {"commitments", Json::array()},
                    {"actionIds", Json::array()}, {"commitmentIds", Json::array()}};
    // A 500 does not tell whether the write took effect, so the record has to stay.
    service().script(refusal("POST", "/api/practice/entries/e1/records", 500));
    EXPECT_FALSE(failureOf(repository->durableRequest("POST", "/practice/entries/e1/records", "r1", body, 1)).isEmpty());
    ASSERT_EQ(journal().size(), 1u);
    const Json record = journal().front();
    // The version argument 1 is stored as the If-Match text "1", so a resend carries the same
    // precondition as the first attempt.
    EXPECT_EQ(record, (Json{{"method", "POST"},
                            {"path", "/practice/entries/e1/records"},
                            {"body", body},
                            {"headers", {{"Idempotency-Key", "r1"}, {"If-Match", "1"}}},
                            {"requestId", "r1"}}));
    // The same request under the same id goes again; a changed one is refused before anything is sent.
    Json changed = body;
    changed["actionIds"] = Json::array({"other"});
    EXPECT_EQ(failureOf(repository->durableRequest("POST", "/practice/entries/e1/records", "r1", changed, 1)),
              QStringLiteral("这个请求的结果尚未确认，请先恢复原请求，不要修改后重用请求号"));
    EXPECT_EQ(journal().front(), record);
    EXPECT_EQ(requestCount("POST", "/api/practice/entries/e1/records"), 1);
    await(repository->durableRequest("POST", "/practice/entries/e1/records", "r1", body, 1));
    EXPECT_EQ(keysSent("POST", "/api/practice/entries/e1/records"), (QStringList{"r1", "r1"}));
    EXPECT_TRUE(journal().empty()) << "acknowledged";
}

TEST_F(PracticeRepositoryJournalTest, AConfirmedRequestIsDoneOnlyOnceItsRecordIsGone) {
    // One write per kind of endpoint, run through the same sequence: confirmed, record kept,
    // resent, record gone. The version is empty for writes that name no resource version.
    struct Case {
        const char* path;
        const char* requestId;
        Json body;
        std::optional<qint64> version;
        // What the service holds of the write: applied once, however often it was sent.
        std::function<size_t(const Json&)> applied;
    };
    // Each applied function counts in its own part of the served state. That state is set once
    // before the loop, so a shared count would carry over between cases.
    const std::vector<Case> cases{
        {"/practice/entries/e1/records", "r-append",
         Json{{"requestId", "r-append"},
              {"actions", {{{"actionId", "a1"}, {"createdAt", 5}, {"title", "Helped"}}}},
              {"commitments", Json::array()},
              {"actionIds", Json::array()},
              {"commitmentIds", Json::array()}},
         1, [](const Json& served) { return served["entries"]["e1"]["actions"].size(); }},
        {"/practice/configurations/import-file", "r-import", Json{{"json", R"({"schemaVersion":1,"name":"Calm","items":[]})"}},
         std::nullopt, [](const Json& served) { return served["configurations"].size(); }},
        {"/practice/calendar/plans", "r-plan",
         Json{{"requestId", "r-plan"}, {"name", "Evening"}, {"itemOrder", Json::array()}}, std::nullopt,
         [](const Json& served) { return served["calendar"]["plans"].size(); }},
    };
    serveCalendar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The service confirms, but the journal's file refuses to give the record up.
        await(database->customStatement(
            "CREATE TRIGGER keep_pending BEFORE DELETE ON account_documents "
            "WHEN OLD.collection = 'practice_pending_requests' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        EXPECT_ANY_THROW(await(repository->durableRequest("POST", c.path, c.requestId, c.body, c.version)))
            << "a record that is still journalled is not reported done";
        EXPECT_EQ(journalIds(), QStringList{QString::fromLatin1(c.requestId)});
        // Has to go before the resume, whose own delete would otherwise fail too, and before the
        // next case creates a trigger of the same name.
        await(database->customStatement("DROP TRIGGER keep_pending"));
        // The kept record goes again under its id and is answered as the same request.
        await(repository->resumeRequest(journal().front()));
        EXPECT_TRUE(journal().empty());
        EXPECT_EQ(keysSent("POST", ("/api" + std::string(c.path)).c_str()),
                  (QStringList{QString::fromLatin1(c.requestId), QString::fromLatin1(c.requestId)}));
        EXPECT_EQ(c.applied(servedPractice()), 1u);
    }
}

TEST_F(PracticeRepositoryJournalTest, ARefusedEntryAppendStaysForTheHub) {
    serveCalendar();
    // A stale version: the service refuses with 409, and the record waits to be resumed.
    EXPECT_TRUE(failureOf(repository->durableRequest("POST", "/practice/entries/e1/records", "r1",
                                                     Json{{"requestId", "r1"}}, 7))
                    .startsWith(QStringLiteral("记录已被修改")));
    // The record survives a 409 here, whereas the calendar save in the next test loses its record
    // on the same status.
    EXPECT_EQ(journalIds(), QStringList{QStringLiteral("r1")});
    // Reading the calendar sends pending calendar writes first. The r1 record has an entry path,
    // so it must be passed over.
    await(repository->calendar());
    EXPECT_EQ(journalIds(), QStringList{QStringLiteral("r1")}) << "calendar recovery leaves other records";
}

TEST_F(PracticeRepositoryJournalTest, ADefinitivelyRefusedCalendarSaveDropsItsRecordAndKeepsTheDraft) {
    serveCalendar(3);
    const Json definition{{"earlyMinutes", 15}};
    try {
        await(repository->saveCalendar(2, definition, "r-stale"));
        ADD_FAILURE() << "a stale calendar version was saved";
    } catch (const UserApiException& failure) {
        EXPECT_EQ(failure.statusCode(), 409);
        EXPECT_EQ(failure.errorCode(), QStringLiteral("PRACTICE_RESOURCE_VERSION_CONFLICT"));
    }
    // Keeping the record would make later calendar reads repeat a save made against version 2
    // while the service is at 3. The draft is stored separately and still holds the attempt under
    // its request id.
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ((*await(repository->calendarDraft()))["requestId"], "r-stale");
}

TEST_F(PracticeRepositoryJournalTest, AnUnansweredCalendarSaveIsResentByTheNextCalendarRead) {
    serveCalendar(3);
    service().setState("practice_faults", Json{{"dropAnswers", 1}});
    const Json definition{{"earlyMinutes", 20},
                          {"lastWindowMinutes", 60},
                          {"plans", Json::array()},
                          {"times", {{{"id", "t1"}, {"minute", 480}, {"weekdays", {1}}, {"planId", nullptr}}}}};
    EXPECT_FALSE(failureOf(repository->saveCalendar(3, definition, "r-save")).isEmpty());
    // Unlike a refusal, a missing answer leaves the outcome open, so both the record and the draft
    // stay.
    EXPECT_EQ(journalIds(), QStringList{QStringLiteral("r-save")});
    EXPECT_TRUE(await(repository->calendarDraft()).has_value());
    // The service applied it although the answer was lost; the resend under the same key applies nothing more.
    EXPECT_EQ(servedPractice()["calendar"]["version"], 4);
    // A second repository stands for the next run: it finds the record through the shared storage,
    // not through the first one's memory, and resends the save before returning the calendar.
    const std::optional<PracticeCalendar> calendar = await(makeRepository()->calendar());
    EXPECT_EQ(calendar->version(), 4);
    // The first send took the version from 3 to 4, so a second application would show 5 here.
    EXPECT_EQ(servedPractice()["calendar"]["version"], 4);
    EXPECT_EQ(keysSent("PUT", "/api/practice/calendar"), (QStringList{"r-save", "r-save"}));
    EXPECT_TRUE(journal().empty());
    EXPECT_FALSE(await(repository->calendarDraft()).has_value());
}

TEST_F(PracticeRepositoryJournalTest, RecoveryResendsTheOldestFirstDropsRefusalsAndStopsAtServerFailures) {
    serveCalendar();
    // Written first but sorting last by id: the journal's own order decides.
    leaveCalendarRecord("z-older", "Morning");
    leaveCalendarRecord("a-newer", "Evening");
    await(repository->calendar());
    EXPECT_EQ(keysSent("POST", "/api/practice/calendar/plans"), (QStringList{"z-older", "a-newer"}));
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(cachedIds(collection::calendarPlans, "planId").size(), 2);

    leaveCalendarRecord("refused", "Noon");
    leaveCalendarRecord("after", "Night");
    // Answers the first post alone, so it hits "refused" and lets "after" through. The two plans
    // from before plus that one make the 3 below.
    service().script(refusal("POST", "/api/practice/calendar/plans", 415));
    await(repository->calendar());
    EXPECT_TRUE(journal().empty()) << "415 drops the record and the recovery goes on";
    EXPECT_EQ(servedPractice()["calendar"]["plans"].size(), 3u);

    leaveCalendarRecord("broken", "Dawn");
    leaveCalendarRecord("waiting", "Dusk");
    // A 500 settles nothing, so recovery stops there and keeps the order. Had it gone on,
    // "waiting" would have met the normal service, been accepted and left the journal.
    service().script(refusal("POST", "/api/practice/calendar/plans", 500));
    EXPECT_FALSE(failureOf(repository->calendar()).isEmpty()) << "a 500 fails the read";
    EXPECT_EQ(journalIds(), (QStringList{QStringLiteral("broken"), QStringLiteral("waiting")}));
}

TEST_F(PracticeRepositoryJournalTest, ANewCalendarWriteIsJournalledOnlyOnceTheOlderOnesAreRecovered) {
    serveCalendar();
    leaveCalendarRecord("older", "Morning");
    // This one answer is spent on the resend of "older", not on the new plan.
    service().script(refusal("POST", "/api/practice/calendar/plans", 500));
    EXPECT_FALSE(failureOf(repository->addCalendarPlan("Evening", std::nullopt, "newer", Json::array())).isEmpty());
    EXPECT_EQ(journalIds(), QStringList{QStringLiteral("older")}) << "the failed recovery fails the new write first";
    EXPECT_EQ(keysSent("POST", "/api/practice/calendar/plans"), QStringList{QStringLiteral("older")});
    // The next write recovers the older one, then journals and sends itself.
    await(repository->addCalendarPlan("Night", std::nullopt, "third", Json::array()));
    EXPECT_EQ(keysSent("POST", "/api/practice/calendar/plans"), (QStringList{"older", "older", "third"}));
    EXPECT_TRUE(journal().empty());
    // The failed write is retried under its id and goes after everything older.
    await(repository->addCalendarPlan("Evening", std::nullopt, "newer", Json::array()));
    EXPECT_EQ(keysSent("POST", "/api/practice/calendar/plans"), (QStringList{"older", "older", "third", "newer"}));
    EXPECT_EQ(servedPractice()["calendar"]["plans"].size(), 3u);
    EXPECT_TRUE(journal().empty());
}

TEST_F(PracticeRepositoryJournalTest, CalendarWritesRunOneAfterAnother) {
    serveCalendar(1);
    // The 300 ms delay keeps the first save in flight while the second write is started, and the
    // 500 leaves its record behind.
    service().script({.method = "PUT", .path = "/api/practice/calendar", .times = 1, .status = 500,
                      .envelope = Envelope{.code = 500, .message = "busy"}, .delayMs = 300});
    // Neither call is awaited here, so both are pending together. Without queuing, the second
    // write could reach the service during the delay of the first.
    auto first = repository->saveCalendar(1, Json{{"earlyMinutes", 10}}, "first");
    auto second = repository->addCalendarPlan("Evening", std::nullopt, "second", Json::array());
    EXPECT_FALSE(failureOf(std::move(first)).isEmpty());
    await(std::move(second));
    const QList<RecordedRequest> writes = service().requests();
    QStringList order;
    // Reads are left out, and the path prefix takes in both the save at /calendar and the post at
    // /calendar/plans.
    for (const RecordedRequest& request : writes) {
        if (request.method != QLatin1String("GET") && request.path.startsWith(QLatin1String("/api/practice/calendar"))) {
            order.push_back(QString::fromUtf8(request.header("Idempotency-Key")));
        }
    }
    // The failed first write still runs before the second, which resends it first.
    EXPECT_EQ(order, (QStringList{"first", "first", "second"}));
}

TEST_F(PracticeRepositoryJournalTest, AConfigurationFileGoesAsOneFilePart) {
    // The file's text is a string under "json". That text becomes the content of the part, without
    // the wrapping object.
    const Json body{{"json", R"({"name":"Mindful mornings"})"}};
    // The answer echoes the imported version, which nobody reads: it is not decoded.
    const Json answer =
        await(repository->durableRequest("POST", "/practice/configurations/import-file", "r-file", body));
    EXPECT_TRUE(answer.is_null());
    const QList<RecordedRequest> sent = service().requests("POST", "/api/practice/configurations/import-file");
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(sent[0].parts.size(), 1);
    EXPECT_EQ(sent[0].parts[0].name, QStringLiteral("file"));
    EXPECT_EQ(sent[0].parts[0].filename, QStringLiteral("practice.json"));
    EXPECT_EQ(sent[0].parts[0].content, QByteArray(R"({"name":"Mindful mornings"})"));
    EXPECT_EQ(sent[0].header("Idempotency-Key"), QByteArray("r-file"));
    EXPECT_TRUE(journal().empty()) << "the record is gone once the answer is handed back";
    // A stored record is resent the same way, and ends the same way.
    const Json record = practicePendingRecord("POST", "/practice/configurations/import-file", "r-file", body,
                                              std::nullopt);
    // Storing the record first gives the resume something to remove, so the empty journal below
    // proves the cleanup.
    await(documents->put(collection::pendingRequests, "r-file", record));
    await(repository->resumeRequest(record));
    EXPECT_EQ(service().requests("POST", "/api/practice/configurations/import-file").last().parts.size(), 1);
    EXPECT_TRUE(journal().empty());
}

TEST_F(PracticeRepositoryJournalTest, PlanWritesCheckTheirRulesBeforeAnyRequest) {
    servePractice(Json{{"plans", {{"running", planJson("running")},
                                  {"draft", planJson("draft", "STANDARD", {{"status", "DRAFT"}, {"scheduleMode", "DAILY"}})},
                                  {"done", planJson("done", "STANDARD", {{"status", "COMPLETED"}})}}}});
    const std::vector<PracticePlan> plans = await(repository->plans());
    // Returns a copy from this one download, so the versions stay as they were then, which the
    // last step needs in order to send an outdated one. An unknown id throws.
    const auto find = [&](const char* id) {
        for (const PracticePlan& plan : plans) {
            if (plan.id() == QLatin1String(id)) {
                return plan;
            }
        }
        throw std::runtime_error("no plan");
    };
    try {
        await(repository->activate(find("draft")));
        ADD_FAILURE() << "started beside a running plan";
    } catch (const UserApiException& failure) {
        EXPECT_EQ(failure.errorCode(), QStringLiteral("PRACTICE_ACTIVE_PLAN_EXISTS"));
        EXPECT_EQ(failure.statusCode(), 409);
        EXPECT_EQ((*failure.data())["activePlanIds"], Json::array({"running"}));
    }
    EXPECT_EQ(requestCount("POST", "/api/practice/plans/draft/activate"), 0);
    EXPECT_EQ(failureOf(repository->updateTimes(find("done"), "x", {})), QStringLiteral("已结束的计划不能继续修改"));
    // The running plan has no slot with the id "new", so this would add a time instead of changing
    // an existing one.
    EXPECT_EQ(failureOf(repository->updateTimes(find("running"), "x",
                                                {PracticePlanSlot::fromJson({{"slotId", "new"}, {"scheduledAt", 1}})})),
              QStringLiteral("开始后的计划只能修改名称和已有时间点"));
    // The second slot comes 60,000 ms, one minute, after the first, far below the required 75
    // minutes or 4,500,000 ms.
    const qint64 eight = 1767312000000;
    EXPECT_EQ(failureOf(repository->updateTimes(find("draft"), "x",
                                                {PracticePlanSlot::fromJson({{"scheduledAt", eight}}),
                                                 PracticePlanSlot::fromJson({{"scheduledAt", eight + 60'000}})})),
              QStringLiteral("相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔"));
    EXPECT_EQ(requestCount("PUT", "/api/practice/plans/done") + requestCount("PUT", "/api/practice/plans/running") +
                  requestCount("PUT", "/api/practice/plans/draft"),
              0);
    // Same slots, new name: only the name goes, with the plan's version.
    const PracticePlan renamed = await(repository->updateTimes(find("running"), "Renamed", {}));
    EXPECT_EQ(renamed.version(), 2);
    const RecordedRequest put = service().requests("PUT", "/api/practice/plans/running").front();
    EXPECT_EQ(put.json(), (Json{{"name", "Renamed"}}));
    EXPECT_EQ(put.header("If-Match"), QByteArray("1"));
    EXPECT_EQ((*cached(collection::plans, "running"))["name"], "Renamed");
    // The stored version is stale now: the service refuses it.
    try {
        // The copy from find still has version 1, while the rename moved the service to 2.
        await(repository->cancel(find("running")));
        ADD_FAILURE() << "a stale version was accepted";
    } catch (const UserApiException& failure) {
        EXPECT_EQ(failure.errorCode(), QStringLiteral("PRACTICE_RESOURCE_VERSION_CONFLICT"));
    }
}

}  // namespace
}  // namespace practice_journal_test
}  // namespace verdane::test
