// The Tavix REST client against the test service: its envelope check, ids in
// paths, request bodies and the walk of the record timeline.
#include "features/tavix/infrastructure/tavix_api_service.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs TavixApiService against the test service and checks both what it returns and which requests
// it sent. Setup signs in a user and builds the client under test from the app's own ApiClient. A
// test then relies on seeded data or scripts an answer for a path, awaits the call, and looks at
// the result, the exception or the recorded requests. Signing in is itself a request, so a test
// that lists all recorded paths has to leave it out.
class TavixApiServiceTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        // gtest creates a new fixture object for each test, so every test gets its own client and
        // its own recorded state starts here.
        api = std::make_shared<TavixApiService>(container().read(apiClientProvider));
    }
    // Wraps the data in an envelope whose other members keep their defaults. Without times the
    // script is not limited to a number of answers.
    void scriptData(const QString& path, Json data, std::optional<int> times = std::nullopt) {
        service().script({.path = path, .times = times, .envelope = Envelope{.data = std::move(data)}});
    }
    // totalPages and last are set apart from each other, so a test can make them disagree and see
    // which one ends a walk.
    Json page(Json content, qint64 number, qint64 totalPages, bool last) {
        return Json{{"content", std::move(content)}, {"number", number}, {"totalPages", totalPages}, {"last", last}};
    }
    // submittedAt is in milliseconds since the epoch; null stands for a record without a time.
    Json record(const char* id, qint64 checkin, const char* name = "C", Json submittedAt = nullptr) {
        return Json{{"recordId", id}, {"checkinId", checkin}, {"checkinName", name}, {"submittedAt", submittedAt}};
    }
    // The path has no query, so requests for all pages are counted together.
    int timelineRequests() { return service().requests(QStringLiteral("GET"), QStringLiteral("/api/checkins/records/timeline")).size(); }

    std::shared_ptr<TavixApiService> api;
};

// Runs the call and returns a copy of its ServerException, so a test can check several members of
// it. Any other exception passes through and fails the test. If nothing is thrown, the failure is
// recorded and an empty exception is returned, so the caller's checks still run.
ServerException serverFailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ServerException& failure) {
        return failure;
    }
    ADD_FAILURE() << "no ServerException";
    return ServerException(QString());
}

TEST_F(TavixApiServiceTest, TheSeededProgrammeReads) {
    // Nothing is scripted in this test; ids, names and counts come from the data the test service
    // starts with.
    const QList<TavixCheckin> checkins = await(api->listCheckins());
    // The sizes are asserted, not just expected, because indexing a shorter list below would be
    // invalid.
    ASSERT_EQ(checkins.size(), 3);
    EXPECT_EQ(checkins[0].checkinId, 1) << "sorted by sortOrder";
    // The seeded check-ins include both a flat and a grouped form, so both kinds are read from a
    // real response.
    EXPECT_FALSE(checkins[0].formSchema.isGrouped());
    EXPECT_TRUE(checkins[1].formSchema.isGrouped());
    const QList<TavixStage> stages = await(api->listStages());
    ASSERT_EQ(stages.size(), 1);
    ASSERT_EQ(stages[0].assignments.size(), 2);
    EXPECT_EQ(stages[0].assignments[0].assignmentId, 101);
    const TavixPage<TavixCheckinRecord> records = await(api->listCheckinRecords(1, 1));
    ASSERT_EQ(records.content.size(), 1);
    EXPECT_EQ(records.content[0].recordId, QStringLiteral("r-1"));
    EXPECT_TRUE(records.last);
    EXPECT_EQ(await(api->getCheckinRecord(QStringLiteral("r-1"))).checkinName, QStringLiteral("Daily reflection"));
    EXPECT_EQ(await(api->getOverview()).checkinRecordCount, 2);
}

TEST_F(TavixApiServiceTest, EnvelopeCodes) {
    const QString path = QStringLiteral("/api/tavix/overview");
    // The code may come as the text "200" or the real 200.0 and still means success. Each script
    // answers once, so the next one for the same path serves the next call.
    service().script({.path = path, .times = 1, .envelope = Envelope{.code = "200", .data = {{"tavixStudent", true}}}});
    EXPECT_TRUE(await(api->getOverview()).tavixStudent);
    service().script({.path = path, .times = 1, .envelope = Envelope{.code = 200.0, .data = {{"tavixStudent", true}}}});
    EXPECT_TRUE(await(api->getOverview()).tavixStudent);

    // A code that is no number is a failure even if it says OK. It is reported as 500, with the
    // envelope's message kept.
    service().script({.path = path, .times = 1, .envelope = Envelope{.code = "OK", .message = "nope"}});
    ServerException ok = serverFailureOf([&] { await(api->getOverview()); });
    EXPECT_EQ(ok.code(), 500);
    EXPECT_EQ(ok.message(), QStringLiteral("nope"));

    // A null message is replaced by a fixed text, while the code, the error code and the data
    // reach the caller unchanged.
    service().script({.path = path, .times = 1, .envelope = Envelope{.code = 403, .message = nullptr, .data = {{"k", 1}}, .errorCode = "X"}});
    ServerException refused = serverFailureOf([&] { await(api->getOverview()); });
    EXPECT_EQ(refused.message(), QStringLiteral("请求失败"));
    EXPECT_EQ(refused.code(), 403);
    EXPECT_EQ(refused.errorCode(), QStringLiteral("X"));
    EXPECT_EQ(refused.data(), (Json{{"k", 1}}));

    // This is valid JSON but a list, so there is no envelope to read a code or message from.
    service().script({.path = path, .times = 1, .body = QByteArray("[1,2]"), .contentType = "application/json"});
    EXPECT_EQ(serverFailureOf([&] { await(api->getOverview()); }).message(), QStringLiteral("服务器响应格式无效"));
}

TEST_F(TavixApiServiceTest, ListsAndObjectsOfNullData) {
    // Null is refused where a list is expected; returning an empty list would hide the problem.
    scriptData(QStringLiteral("/api/checkins"), nullptr);
    EXPECT_EQ(serverFailureOf([&] { await(api->listCheckins()); }).message(), QStringLiteral("服务器返回的列表数据无效"));
    // For a single object, null is read as a check-in made of defaults: id 0 and an unlimited
    // frequency.
    scriptData(QStringLiteral("/api/checkins/5"), nullptr);
    const TavixCheckin checkin = await(api->getCheckin(5));
    EXPECT_EQ(checkin.checkinId, 0);
    EXPECT_EQ(checkin.frequencyUnit, QStringLiteral("UNLIMITED"));
    // The stages arrive as 2, 1 and must be returned sorted by sortOrder.
    scriptData(QStringLiteral("/api/tavix/stages"), Json::array({Json{{"sortOrder", 2}}, Json{{"sortOrder", 1}}}));
    const QList<TavixStage> stages = await(api->listStages());
    EXPECT_EQ(stages[0].sortOrder, 1);
}

TEST_F(TavixApiServiceTest, IdsStayInsideTheirSegment) {
    // The slash is encoded, so the id stays one path segment. The request is sent, and the service
    // knows no such record.
    EXPECT_THROW(await(api->getCheckinRecord(QStringLiteral("a/b"))), ServerException) << "an unknown record";
    // A dot segment never leaves the client, encoded or not.
    EXPECT_ANY_THROW(await(api->getSubmission(QStringLiteral("../x"))));
    EXPECT_ANY_THROW(await(api->getCheckinRecord(QStringLiteral(".."))));
    QStringList paths;
    // Collects what reached the service, leaving out the sign-in from setup.
    for (const RecordedRequest& request : service().requests()) {
        if (request.path != QStringLiteral("/api/auth/login")) {
            paths.append(request.path);
        }
    }
    // A single path shows both that the slash was encoded as %2F and that the two ids with dot
    // segments sent nothing.
    EXPECT_EQ(paths, QStringList{QStringLiteral("/api/checkins/records/a%2Fb")});
}

TEST_F(TavixApiServiceTest, PostBodies) {
    const TavixTicket ticket = await(api->createFeedbackTicket(QStringLiteral("ASSIGNMENT_GRADE"), QStringLiteral("10101"),
                                                               QStringLiteral("The score looks wrong")));
    EXPECT_EQ(ticket.targetId, QStringLiteral("10101"));
    const auto created = service().requests(QStringLiteral("POST"), QStringLiteral("/api/feedback-tickets"));
    ASSERT_EQ(created.size(), 1);
    // The whole body is compared, so an extra or missing member would fail too.
    EXPECT_EQ(created[0].json(),
              (Json{{"targetType", "ASSIGNMENT_GRADE"}, {"targetId", "10101"}, {"content", "The score looks wrong"}}));
    // The ticket created above is now found by the list call, so the test service keeps it.
    EXPECT_EQ(await(api->listFeedbackTickets(1)).content.size(), 1);

    const TavixCheckinFeedbackQuote quote = await(api->quoteCheckinFeedback(QStringLiteral("r-1")));
    EXPECT_TRUE(quote.sufficientBalance);
    const auto quoted = service().requests(QStringLiteral("POST"), QStringLiteral("/api/checkins/records/r-1/feedback-quote"));
    ASSERT_EQ(quoted.size(), 1);
    // The quote takes everything it needs from the path, and its POST carries no body, not even an
    // empty object.
    EXPECT_TRUE(quoted[0].body.isEmpty());
}

// Record b appears on pages 1 and 2, as happens when a list shifts between requests. It must count
// once: check-in 2 has b and d, so 2 and not 3.
TEST_F(TavixApiServiceTest, HistoryWalkCountsRepeatsOnce) {
    const QString base = QStringLiteral("/api/checkins/records/timeline?page=%1&size=200");
    scriptData(base.arg(1), page({record("a", 1, "One", 100), record("b", 2, "Two")}, 1, 3, false));
    scriptData(base.arg(2), page({record("b", 2, "Two"), record("c", 1, "Later", 50)}, 2, 3, false));
    // last stays false on the final page, so only totalPages can end the walk here.
    scriptData(base.arg(3), page(Json::array({record("d", 2, "Two")}), 3, 3, false));
    // This page lies beyond totalPages. Its record belongs to check-in 3, so reading it would also
    // add a third category.
    scriptData(base.arg(4), page(Json::array({record("e", 3)}), 4, 3, false));
    const QList<TavixCheckinHistoryCategory> categories = await(api->listCheckinHistoryCategories());
    EXPECT_EQ(timelineRequests(), 3) << "stops at totalPages";
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].checkinId, 1);
    // Record a is both the first one met and the latest, so its name is used and not "Later" from
    // record c.
    EXPECT_EQ(categories[0].checkinName, QStringLiteral("One"));
    EXPECT_EQ(categories[0].recordCount, 2);
    // The newest of the times 100 and 50.
    EXPECT_EQ(categories[0].latestSubmittedAt->toMSecsSinceEpoch(), 100);
    EXPECT_EQ(categories[1].recordCount, 2);
    // Neither record of check-in 2 has a time, so the category has none.
    EXPECT_FALSE(categories[1].latestSubmittedAt);
}

TEST_F(TavixApiServiceTest, HistoryWalkStopsOnAnEmptyFirstPageAndFailsWhole) {
    const QString base = QStringLiteral("/api/checkins/records/timeline?page=%1&size=200");
    // The page claims five pages and is not the last, yet having no records is enough to end the
    // walk. It is scripted for one answer only, so the next script for this path can take over.
    scriptData(base.arg(1), page(Json::array(), 1, 5, false), 1);
    EXPECT_TRUE(await(api->listCheckinHistoryCategories()).isEmpty());
    EXPECT_EQ(timelineRequests(), 1);

    // The first page succeeds and the second fails. The call must throw and not return the
    // categories counted so far.
    scriptData(base.arg(1), page(Json::array({record("a", 1)}), 1, 2, false));
    service().script({.path = base.arg(2), .status = 500, .envelope = Envelope{.code = 500, .message = "busy"}});
    EXPECT_THROW(await(api->listCheckinHistoryCategories()), ServerException);
}

}  // namespace
}  // namespace verdane::test
