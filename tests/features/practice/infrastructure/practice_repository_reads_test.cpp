/*
 * Exercises the read side of the practice repository, from paged downloads of plans and entries to
 * schedules, the calendar and single lookups. A test sets the service's state, calls the
 * repository, then checks the returned values, the stored documents or the recorded requests. The
 * common thread is when a download may change the cache: a complete, consistent answer replaces
 * it, a broken one leaves it as it was, and entries stored meanwhile are kept. Queued local edits
 * are laid over downloaded entries, and stored copies serve reads that ask for no download or get
 * no answer.
 */
#include "tests/features/practice/practice_repository_fixture.h"

#include "core/error/platform_errors.h"

namespace verdane::test {
namespace practice_reads_test {
namespace {

namespace collection = practice_collection;

constexpr qint64 kDayMs = 86'400'000;

class PracticeRepositoryReadsTest : public PracticeRepositoryFixture {};

TEST_F(PracticeRepositoryReadsTest, PlansArriveWholeAndFrozenOccurrencesFollowTheSteps) {
    Json plans = Json::object();
    // 150 legacy plans and one cycle make 151, which at 100 per page takes two requests, the count
    // checked below.
    for (int i = 0; i < 150; ++i) {
        const std::string id = "legacy-" + std::to_string(i);
        plans[id] = planJson(id.c_str());
    }
    // The steps carry stepId and seedId but no planId. The repository turns them into stored
    // occurrences and adds the plan's id itself.
    plans["cycle"] = planJson("cycle", "STANDARD",
                              {{"standardMode", "SEED_CYCLE"},
                               {"steps", {{{"stepId", "s1"}, {"seedId", 1}}, {{"stepId", "s2"}, {"seedId", 2}}}}});
    servePractice(Json{{"plans", plans}});
    // An occurrence of a legacy plan is never touched by the steps of the others.
    await(documents->put(collection::occurrences, "legacy-o", Json{{"occurrenceId", "legacy-o"}, {"planId", "legacy-0"}}));

    const std::vector<PracticePlan> downloaded = await(repository->plans());
    EXPECT_EQ(downloaded.size(), 151u);
    EXPECT_EQ(downloaded.front().id(), QStringLiteral("legacy-0")) << "service order";
    EXPECT_EQ(requestCount("GET", "/api/practice/plans"), 2);
    EXPECT_EQ(await(repository->plans(false)).size(), 151u);
    EXPECT_EQ(cachedIds(collection::occurrences, "occurrenceId"),
              (QStringList{QStringLiteral("legacy-o"), QStringLiteral("s1"), QStringLiteral("s2")}));

    // The round shrank: its stored occurrence that is no longer a step goes.
    plans["cycle"]["steps"] = Json::array({{{"stepId", "s2"}, {"seedId", 2}}});
    servePractice(Json{{"plans", plans}});
    await(repository->plans());
    EXPECT_EQ(cachedIds(collection::occurrences, "occurrenceId"),
              (QStringList{QStringLiteral("legacy-o"), QStringLiteral("s2")}));
    EXPECT_EQ((*cached(collection::occurrences, "s2"))["planId"], "cycle");
}

// The second page is empty where the first one already ends the download.
struct BrokenPages {
    const char* name;
    Envelope first;
    std::optional<Envelope> second;
    const char* failure;
};

TEST_F(PracticeRepositoryReadsTest, AnInconsistentDownloadLeavesTheCachedPlans) {
    const Json one = Json::array({planJson("a")});
    const Json other = Json::array({planJson("b")});
    // The numbers are the total of elements, the total of pages and the page number. Requests
    // count pages from 1 but answers from 0, so page=2 must come back as number 1, and the 2 in
    // the second case fails. The short case announces 3 plans and delivers 2. The repeated case
    // delivers 2 of 2, so the totals agree and the duplicate id alone gives it away.
    const BrokenPages cases[] = {
        {"total changed", pageEnvelope(one, 2, 2, 0), pageEnvelope(other, 3, 2, 1),
         "读取期间记录发生变化，请刷新；原缓存已保留"},
        {"page numbered from 1", pageEnvelope(one, 2, 2, 0), pageEnvelope(other, 2, 2, 2),
         "读取期间记录发生变化，请刷新；原缓存已保留"},
        {"short download", pageEnvelope(one, 3, 2, 0), pageEnvelope(other, 3, 2, 1), "分页记录不完整"},
        {"repeated id", pageEnvelope(one, 2, 2, 0), pageEnvelope(one, 2, 2, 1), "计划分页含重复 ID"},
        {"content is no list", Envelope{.data = Json{{"content", "x"}, {"totalElements", 0}, {"totalPages", 0}, {"number", 0}}},
         std::nullopt, "缺少列表数据"},
    };
    // Something has to be cached first, or an emptied cache could not be told from an untouched
    // one.
    servePractice(Json{{"plans", {{"kept", planJson("kept")}}}});
    await(repository->plans());
    for (const BrokenPages& c : cases) {
        SCOPED_TRACE(c.name);
        service().script({.path = "/api/practice/plans?page=1&size=100", .times = 1, .envelope = c.first});
        if (c.second) {
            service().script({.path = "/api/practice/plans?page=2&size=100", .times = 1, .envelope = *c.second});
        }
        EXPECT_EQ(failureOf(repository->plans()), QString::fromUtf8(c.failure));
        EXPECT_EQ(cachedIds(collection::plans, "planId"), QStringList{QStringLiteral("kept")});
    }
    // An empty list replaces the plans with nothing.
    servePractice(Json{{"plans", Json::object()}});
    EXPECT_TRUE(await(repository->plans()).empty());
    EXPECT_TRUE(cachedIds(collection::plans, "planId").isEmpty());
}

TEST_F(PracticeRepositoryReadsTest, SimultaneousRefreshesShareOneDownload) {
    servePractice(Json{{"plans", {{"a", planJson("a")}}}, {"entries", {{"e1", entryJson("e1", 5)}}}});
    // Started back to back without waiting, so the second call finds the first still running and
    // joins it.
    auto first = repository->plans();
    auto second = repository->plans();
    auto firstEntries = repository->entries();
    auto secondEntries = repository->entries();
    EXPECT_EQ(await(std::move(first)).size(), 1u);
    EXPECT_EQ(await(std::move(second)).size(), 1u);
    EXPECT_EQ(await(std::move(firstEntries)).size(), 1u);
    EXPECT_EQ(await(std::move(secondEntries)).size(), 1u);
    EXPECT_EQ(requestCount("GET", "/api/practice/plans"), 1);
    EXPECT_EQ(requestCount("GET", "/api/practice/entries"), 1);
    await(repository->plans());
    EXPECT_EQ(requestCount("GET", "/api/practice/plans"), 2) << "a read after completion starts anew";
}

TEST_F(PracticeRepositoryReadsTest, QueuedEntriesStandInForDownloadedOnes) {
    servePractice(Json{{"entries", {{"e1", entryJson("e1", 100, {{"note", "served"}})}, {"e2", entryJson("e2", 300)}}}});
    // The queued e1 is at 200, the served one at 100, and e2 at 300 stays ahead of both, so the
    // order below is e2, e1.
    Json projection = entryJson("e1", 200, {{"note", "edited here"}});
    await(queue->saveDraft(projection, projection, "e1", OfflineEntityType::practiceEntry));
    const std::vector<Json> entries = await(repository->entries());
    ASSERT_EQ(entries.size(), 2u) << "the queued entry is listed once";
    EXPECT_EQ(entries[0]["entryId"], "e2") << "newest first";
    EXPECT_EQ(entries[1]["note"], "edited here");
    EXPECT_EQ(entries[1]["localPending"], true);
    EXPECT_EQ(await(repository->entry("e1"))["note"], "edited here") << "the queue answers even when the service has it";
    EXPECT_EQ(await(repository->entry("e2"))["localPending"], nullptr);
    // Passing false rules out a download, so an entry that is neither queued nor stored is an
    // error, not an empty result.
    EXPECT_EQ(failureOf(repository->entry("missing", false)), QStringLiteral("这条记录尚未下载到本机"));
}

TEST_F(PracticeRepositoryReadsTest, AnEntryStoredDuringTheDownloadSurvivesTheReplace) {
    servePractice(Json{{"entries", {{"e1", entryJson("e1", 100)}}}});
    // The 400 ms delay leaves a gap between the start of the download and its answer. The page
    // lists e1 alone, so a plain replace would delete whatever was stored in that gap.
    service().script({.path = "/api/practice/entries?includeVoid=true&page=1&size=100",
                      .times = 1,
                      .envelope = pageEnvelope(Json::array({entryJson("e1", 100)}), 1, 1, 0),
                      .delayMs = 400});
    auto downloading = repository->entries();
    // The sync engine stores an accepted entry while the page is on its way.
    await(documents->put(collection::entries, "synced", entryJson("synced", 200)));
    const std::vector<Json> entries = await(std::move(downloading));
    EXPECT_EQ(cachedIds(collection::entries, "entryId"), (QStringList{QStringLiteral("e1"), QStringLiteral("synced")}));
    EXPECT_EQ(entries.size(), 2u);
    // The next download, begun after it was stored, replaces it.
    await(repository->entries());
    EXPECT_EQ(cachedIds(collection::entries, "entryId"), QStringList{QStringLiteral("e1")});
}

TEST_F(PracticeRepositoryReadsTest, ARefreshListsWhatItStoredAndRewritesOnlyChangedEntries) {
    servePractice(Json{{"entries",
                        {{"same", entryJson("same", 100)}, {"edited", entryJson("edited", 200)}, {"gone", entryJson("gone", 300)}}}});
    await(repository->entries());
    // Sets the stamps to a known old value, so a row written later stands out by a stamp above
    // 1000.
    await(database->customStatement("UPDATE account_documents SET updated_at_ms = 1000", {}, {"account_documents"}));
    servePractice(Json{{"entries",
                        {{"same", entryJson("same", 100)},
                         {"edited", entryJson("edited", 200, {{"note", "changed on the web"}})},
                         {"fresh", entryJson("fresh", 400)},
                         {"queued", entryJson("queued", 500)}}}});
    Json projection = entryJson("queued", 600, {{"note", "edited here"}});
    await(queue->saveDraft(projection, projection, "queued", OfflineEntityType::practiceEntry));

    const std::vector<Json> refreshed = await(repository->entries());
    EXPECT_EQ(refreshed, await(repository->entries(false))) << "the refresh lists exactly what a cache read finds";
    QStringList order;
    for (const Json& entry : refreshed) {
        order.push_back(QString::fromStdString(entry["entryId"].get<std::string>()));
    }
    // Newest first: queued at 600 from the draft, not 500 from the service, then 400, 200 and 100.
    EXPECT_EQ(order, (QStringList{"queued", "fresh", "edited", "same"}));
    EXPECT_EQ(refreshed[0]["localPending"], true);
    EXPECT_EQ(refreshed[2]["note"], "changed on the web");

    std::map<QString, qint64> stamps;
    // The stamps are not part of the entries, so they are read from the table itself, limited to
    // the entries collection.
    for (const auto& row : await(database->select(database->accountDocumentsTable()))) {
        if (row.collection == collection::entries) {
            stamps[row.documentId] = row.updatedAtMs;
        }
    }
    EXPECT_FALSE(stamps.contains("gone"));
    EXPECT_EQ(stamps["same"], 1000) << "an unchanged entry is not written again";
    // Indexing the map gives 0 for a missing row, so these checks also fail when an entry was not
    // stored at all.
    EXPECT_GT(stamps["edited"], 1000);
    EXPECT_GT(stamps["fresh"], 1000);
}

// The page counts from 1 as in the request. The answer holds the disturbance alone; the loop fills
// in path and times.
struct BrokenLongDownload {
    const char* name;
    int page;
    Script answer;
};

TEST_F(PracticeRepositoryReadsTest, ALongDownloadFailsWholeWhicheverPageBreaks) {
    Json served = Json::object();
    // 650 entries at 100 per page make 7 pages, the last with 50.
    for (int i = 0; i < 650; ++i) {
        const std::string id = "e" + std::to_string(1000 + i);
        served[id] = entryJson(id.c_str(), 1000 + i);
    }
    servePractice(Json{{"entries", {{"kept", entryJson("kept", 1)}}}});
    await(repository->entries());
    servePractice(Json{{"entries", served}});
    const Json onePage = Json::array({entryJson("x", 1)});
    // Breaks come early, midway and on the last page, when nearly everything has arrived. On page
    // 5 the number 4 is right but the total moved from 650 to 651; page 7 should be number 6, not
    // 7.
    const BrokenLongDownload cases[] = {
        {"the second page is refused", 2, {.envelope = Envelope{.code = 500, .message = "busy"}}},
        {"the total grows on the fifth page", 5, {.envelope = pageEnvelope(onePage, 651, 7, 4)}},
        {"the last page is numbered wrong", 7, {.envelope = pageEnvelope(onePage, 650, 7, 7)}},
        {"the last page is cut off", 7, {.dropAfterBytes = 40}},
    };
    for (const BrokenLongDownload& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = requestCount("GET", "/api/practice/entries");
        Script answer = c.answer;
        answer.path = QStringLiteral("/api/practice/entries?includeVoid=true&page=%1&size=100").arg(c.page);
        answer.times = 1;
        service().script(answer);
        EXPECT_FALSE(failureOf(repository->entries()).isEmpty());
        EXPECT_EQ(cachedIds(collection::entries, "entryId"), QStringList{QStringLiteral("kept")});
        // At most 7, not exactly 7, because a download that breaks early may leave later pages
        // unrequested.
        EXPECT_LE(requestCount("GET", "/api/practice/entries") - before, 7) << "no page past the announced total";
    }
    EXPECT_EQ(await(repository->entries()).size(), 650u) << "a whole download then replaces the cache";
}

TEST_F(PracticeRepositoryReadsTest, SchedulesAreReadInWindowsOfThirtyOneDays) {
    // Times are offsets from start: o2 falls on day 1 in the first window, o1 on day 40 in the
    // second. o2 carries a stepId in place of an occurrenceId.
    const qint64 start = 1767283200000;
    servePractice(Json{{"occurrences",
                        {{"o1", {{"occurrenceId", "o1"}, {"planId", "p1"}, {"scheduledAt", start + 40 * kDayMs}}},
                         {"o2", {{"stepId", "o2"}, {"planId", "p1"}, {"scheduledAt", start + kDayMs}}}}}});
    // Day 2 lies inside the first window, but the service does not list this occurrence, so the
    // download has to remove it.
    await(documents->put(collection::occurrences, "gone",
                         Json{{"occurrenceId", "gone"}, {"planId", "p1"}, {"scheduledAt", start + 2 * kDayMs}}));
    // 70 days split into 31, 31 and 8, so three requests go out, the last from day 62 to day 70.
    const std::vector<PracticeOccurrence> occurrences = await(repository->schedule("p1", start, start + 70 * kDayMs));
    const QList<RecordedRequest> requests = service().requests("GET", "/api/practice/plans/p1/schedule");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[2].query, QStringLiteral("startAt=%1&endAt=%2")
                                     .arg(start + 62 * kDayMs)
                                     .arg(start + 70 * kDayMs));
    ASSERT_EQ(occurrences.size(), 2u);
    EXPECT_EQ(occurrences[0].id(), QStringLiteral("o2")) << "by time; its stepId became its occurrence id";
    EXPECT_FALSE(cached(collection::occurrences, "gone").has_value()) << "the window was replaced";
    // A start equal to the end is an empty range and is rejected; the unchanged count of 3 shows
    // that nothing was sent.
    EXPECT_THROW(await(repository->schedule("p1", start, start)), ArgumentError);
    EXPECT_EQ(service().requests("GET", "/api/practice/plans/p1/schedule").size(), 3);
}

TEST_F(PracticeRepositoryReadsTest, CalendarReadsStoreTheCurrentCalendarOnly) {
    servePractice(Json{{"calendar", nullptr}});  // GET /practice/calendar answers 404
    // A stored calendar at version 4, to see that a 404 neither erases nor overwrites it.
    await(documents->put(collection::calendar, collection::currentCalendar, Json{{"version", 4}}));
    // The 404 does not fail the read: the result has a value, which says that the calendar is not
    // available.
    const std::optional<PracticeCalendar> missing = await(repository->calendar());
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->available()) << "no calendar on the service";
    EXPECT_EQ((*cached(collection::calendar, collection::currentCalendar))["version"], 4);

    const Json plan = planJson("cal-plan", "CUSTOM", {{"calendarManaged", true}});
    servePractice(Json{{"calendar",
                        {{"enabled", true},
                         {"version", 5},
                         {"plans", {plan}},
                         {"schedule",
                          {{{"slotId", "s1"}, {"occurrenceId", "o1"}, {"allocationId", "a1"}, {"status", "OPEN"},
                            {"scheduledAt", 1000}, {"opensAt", 0}, {"closesAt", 2000}}}}}}});
    EXPECT_EQ(await(repository->calendar())->version(), 5);
    EXPECT_EQ((*cached(collection::calendar, collection::currentCalendar))["version"], 5);
    EXPECT_EQ(cachedIds(collection::calendarPlans, "planId"), QStringList{QStringLiteral("cal-plan")});
    // Put back to 4 while the service still serves 5, so an overwrite by the range read would
    // show.
    await(documents->put(collection::calendar, collection::currentCalendar, Json{{"version", 4}}));
    await(repository->calendarHistory(0, 5000));
    EXPECT_EQ((*cached(collection::calendar, collection::currentCalendar))["version"], 4)
        << "range reads leave the current calendar alone";
    EXPECT_EQ((*cached(collection::calendarOccurrences, "s1"))["calendarAllocationId"], "a1");
}

TEST_F(PracticeRepositoryReadsTest, LearningFallsBackOnlyWhenNoAnswerCame) {
    await(documents->put(collection::learning, "seed-3", Json{{"title", "stored"}}));
    // Zero bytes before the cut means no answer at all, the case in which the stored copy may be
    // used.
    service().script({.path = "/api/practice/learning-documents/3", .times = 1, .dropAfterBytes = 0});
    EXPECT_EQ(await(repository->learning(std::nullopt, 3))["title"], "stored");
    // A 403 is an answer. The stored copy still exists but must not cover up the refusal.
    service().script({.path = "/api/practice/learning-documents/3", .times = 1, .status = 403,
                      .envelope = Envelope{.code = 403, .message = "无权查看", .errorCode = "FORBIDDEN"}});
    EXPECT_TRUE(failureOf(repository->learning(std::nullopt, 3)).startsWith(QStringLiteral("无权查看")));
    servePractice(Json{{"items", {{"v/1", {{"title", "item"}}}}}});
    EXPECT_EQ(await(repository->learning(QStringLiteral("v/1")))["title"], "item");
    EXPECT_EQ(service().requests("GET", "/api/practice/items/v%2F1").size(), 1) << "the id is one path segment";
}

TEST_F(PracticeRepositoryReadsTest, EntryOccurrencesComeFromTheEntryThePlanOrTheCache) {
    const Json own{{"occurrenceId", "slot-o"}, {"planId", "cal"}, {"scheduledAt", 1}};
    const qsizetype before = service().requests().size();
    EXPECT_EQ(await(repository->entryOccurrence(entryJson("e1", 1, {{"calendarOccurrence", own}})))->id(),
              QStringLiteral("slot-o"));
    EXPECT_EQ(service().requests().size(), before) << "a calendar occurrence needs no request";

    servePractice(Json{{"plans", {{"custom", planJson("custom", "CUSTOM", {{"steps", {{{"stepId", "s9"}}}}})},
                                  {"legacy", planJson("legacy")}}}});
    // The planStepId s9 is matched against the steps of the plan, and the step id serves as the
    // occurrence id.
    EXPECT_EQ(await(repository->entryOccurrence(entryJson("e1", 1, {{"planId", "custom"}, {"planStepId", "s9"}})))->id(),
              QStringLiteral("s9"));
    // The first entry below names o5 with plan legacy, the pair stored here. The same o5 with plan
    // custom gives nothing, so an occurrence of another plan is not handed out.
    await(documents->put(collection::occurrences, "o5", Json{{"occurrenceId", "o5"}, {"planId", "legacy"}}));
    EXPECT_TRUE(await(repository->entryOccurrence(entryJson("e1", 1, {{"planId", "legacy"}, {"occurrenceId", "o5"}})))
                    .has_value());
    EXPECT_FALSE(await(repository->entryOccurrence(entryJson("e1", 1, {{"planId", "custom"}, {"occurrenceId", "o5"}})))
                     .has_value());
    // Without an answer the stored plan stands in.
    service().script({.path = "/api/practice/plans/custom", .dropAfterBytes = 0});
    // Works because the lookups above left plan custom stored. Here s9 comes as occurrenceId,
    // which can also name a step.
    EXPECT_EQ(await(repository->entryOccurrence(entryJson("e1", 1, {{"planId", "custom"}, {"occurrenceId", "s9"}})))->id(),
              QStringLiteral("s9"));
}

TEST_F(PracticeRepositoryReadsTest, ExecutionStatusIsStoredForOfflineReads) {
    // Nothing is stored yet and false forbids a download, so the read fails instead of reporting
    // that no plan is active.
    EXPECT_EQ(failureOf(repository->executionStatus(false)), QStringLiteral("执行状态尚未下载，请联网读取"));
    servePractice(Json{{"plans", {{"a", planJson("a")}}}});
    EXPECT_EQ(await(repository->executionStatus()).activePlanIds, QStringList{QStringLiteral("a")});
    EXPECT_EQ(await(repository->executionStatus(false)).activePlanId, QStringLiteral("a"));
}

}  // namespace
}  // namespace practice_reads_test
}  // namespace verdane::test
