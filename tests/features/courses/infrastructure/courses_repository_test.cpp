// The courses repository against the test service: direct reads and their
// cache, the paged walk's checks, the term tests and the submission journal.
#include "features/courses/infrastructure/courses_repository.h"

#include "core/database/account_document_store.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/user_api_exception.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/domain/course_rules.h"
#include "tests/features/courses/course_account_documents.h"
#include "tests/support/signed_in_app.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Turns the outcome of a call into one comparable text. Only the first line of a service failure
// is kept, so further lines do not affect the expectation, and the "format: " prefix tells
// malformed data from a refusal. Other exception types pass through and fail the test. The marker
// for success lets a test demand some failure with EXPECT_NE without fixing its wording.
QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const UserApiException& e) {
        return e.message().section(u'\n', 0, 0);
    } catch (const DataFormatException& e) {
        return QStringLiteral("format: ") + e.message();
    }
    return QStringLiteral("<no failure>");
}

// Runs the real repository from the container against the test service, signed in as "u1". The
// helpers look at three separate places: the account documents kept on this side, the requests
// that reached the service, and the submissions the service has committed.
class CoursesRepositoryTest : public SignedInAppTest {
protected:
    // The base set-up comes first, since opening the app depends on it. A failed assertion here
    // keeps the test body from running with a null repository.
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        repository = container().read(coursesRepositoryProvider);
        ASSERT_TRUE(repository);
    }
    // Reads the stored document itself and not through the repository, so a test sees what was
    // really written; an absent document is nullopt.
    std::optional<Json> document(const QString& collection, const QString& id) {
        return await(courseAccountDocuments(container(), QStringLiteral("u1"))->get(collection, id));
    }
    // The query belongs to the scripted path, so every page number can have an answer of its own.
    void scriptPage(const QString& query, Json page) {
        service().script({.path = QStringLiteral("/api/paged?") + query, .envelope = Envelope{.data = std::move(page)}});
    }
    // Revision 3 is the one the service accepts for this assignment; passing 2 makes the body
    // stale. The term is fixed at 31, so a test for another term has to overwrite termId.
    Json body(QString requestId, Json answers, int revision = 3) {
        return Json{{"requestId", json::toStd(requestId)}, {"termId", 31}, {"assignmentRevision", revision}, {"answers", answers}};
    }
    // Uses the same course, assignment and term as key, so the record and draft of this call are
    // found under key. A failed submit throws out of here.
    Json submit(const Json& sent) {
        return await(repository->submit(12, 7, 31, sent, Json{{"fields", Json::array()}}));
    }
    // Counts what arrived at the service. Comparing it before and after a call shows whether a
    // submit was stopped before sending.
    int submitRequests() {
        return service().requests(QStringLiteral("POST"), QStringLiteral("/api/courses/12/assignments/7/submissions")).size();
    }
    // Counts commits, not requests: a body sent twice with one requestId must still count once.
    qsizetype storedSubmissions() { return service().state(QStringLiteral("courses"))["u1"]["submissions"].size(); }

    const QString key = assignmentKey(12, 7, 31);
    std::shared_ptr<CoursesRepository> repository;
};

Json item(int id) { return Json{{"id", id}}; }

// Each page is asked for only once the one before has passed its checks: a
// walk that fails on a page never asks for the pages announced after it.
TEST_F(CoursesRepositoryTest, AllPagesChecksEveryPage) {
    struct Case {
        const char* name;
        std::vector<Json> pages;  // answers of page 1, 2, ...
        QString expected;         // the ids joined, or the failure
    };
    const Json two = Json::array({item(1), item(2)});
    // A reported number must be the requested page minus one, so page=1 has to answer 0 and an
    // answer of 1 is refused. Totals are held against each other and against the items read: 4
    // then 5 is a change, and 4 items of an announced 5 are incomplete. number and totalElements
    // may be missing, and then go unchecked, but either last or totalPages must be there to tell
    // where the walk ends.
    const Case cases[] = {
        {"pages counted from 0",
         {Json{{"content", two}, {"number", 0}, {"totalElements", 3}, {"totalPages", 2}, {"last", false}},
          Json{{"content", Json::array({item(3)})}, {"number", 1}, {"totalElements", 3}, {"last", true}}},
         "1,2,3"},
        {"number 1 for page 1",
         {Json{{"content", two}, {"number", 1}, {"last", true}}},
         "历史在分页期间发生变化，请刷新重试"},
        {"total changes on page 2 of 3",
         {Json{{"content", two}, {"totalElements", 4}, {"totalPages", 3}, {"last", false}},
          Json{{"content", Json::array({item(3)})}, {"totalElements", 5}, {"totalPages", 3}, {"last", false}}},
         "历史在分页期间发生变化，请刷新重试"},
        {"empty page before the end",
         {Json{{"content", two}, {"totalPages", 3}, {"last", false}}, Json{{"content", Json::array()}, {"totalPages", 3}, {"last", false}}},
         "历史分页不完整，请刷新重试"},
        {"an id seen before on page 2 of 3",
         {Json{{"content", two}, {"totalPages", 3}, {"last", false}},
          Json{{"content", Json::array({item(2)})}, {"totalPages", 3}, {"last", false}}},
         "历史分页含重复记录，请刷新重试"},
        {"fewer items than the total",
         {Json{{"content", Json::array({item(1), item(2), item(3), item(4)})}, {"totalElements", 5}, {"last", true}}},
         "历史分页不完整，请刷新重试"},
        {"six pages of one, in page order",
         {Json{{"content", Json::array({item(1)})}, {"totalPages", 6}, {"last", false}},
          Json{{"content", Json::array({item(2)})}, {"totalPages", 6}, {"last", false}},
          Json{{"content", Json::array({item(3)})}, {"totalPages", 6}, {"last", false}},
          Json{{"content", Json::array({item(4)})}, {"totalPages", 6}, {"last", false}},
          Json{{"content", Json::array({item(5)})}, {"totalPages", 6}, {"last", false}},
          Json{{"content", Json::array({item(6)})}, {"totalPages", 6}, {"last", true}}},
         "1,2,3,4,5,6"},
        {"no total, four items",
         {Json{{"content", Json::array({item(1), item(2), item(3), item(4)})}, {"last", true}}},
         "1,2,3,4"},
        {"neither last nor totalPages", {Json{{"content", two}}}, "format: 缺少对象数据"},
        {"content not a list", {Json{{"content", 3}, {"last", true}}}, "format: 缺少列表数据"},
        {"an item without id", {Json{{"content", Json::array({Json{{"x", 1}}})}, {"last", true}}}, "format: 缺少对象数据"},
    };
    for (const Case& c : cases) {
        // Clears the scripts and the recorded requests of the previous case; otherwise its pages
        // would show up in the list of queries compared below.
        service().reset();
        for (size_t i = 0; i < c.pages.size(); ++i) {
            scriptPage(QStringLiteral("page=%1&size=100").arg(i + 1), c.pages[i]);
        }
        QString outcome;
        const QString failure = failureOf([&] {
            const Json items = await(repository->allPages(QStringLiteral("/paged"), QStringLiteral("id")));
            QStringList ids;
            for (const Json& entry : items) {
                ids << QString::number(entry["id"].get<int>());
            }
            // Reached only when the whole walk succeeded. After a throw outcome stays empty, and
            // the comparison below then takes the failure text instead.
            outcome = ids.join(u',');
        });
        EXPECT_EQ(outcome.isEmpty() ? failure : outcome, c.expected) << c.name;
        QStringList asked;
        for (const RecordedRequest& request : service().requests(QStringLiteral("GET"), QStringLiteral("/api/paged"))) {
            asked << request.query;
        }
        // The failing cases script pages only up to the one that fails, though they announce
        // three. Equal lists therefore prove both the order of the requests and that none followed
        // the failure.
        QStringList reached;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            reached << QStringLiteral("page=%1&size=100").arg(i + 1);
        }
        EXPECT_EQ(asked, reached) << c.name;
    }
}

// The pages of a walk reach the course cache together once the walk ends,
// also the pages of a walk that failed on a later page; nothing is asked for
// past the page that failed, nor past the pages the service announced.
TEST_F(CoursesRepositoryTest, AWalkKeepsEveryPageItReadAlsoWhenItFails) {
    const Json first{{"content", Json::array({item(1), item(2)})}, {"totalPages", 3}, {"last", false}};
    scriptPage(QStringLiteral("page=1&size=100"), first);
    // Id 2 was already on page 1, so the walk fails here although the page itself is well formed.
    scriptPage(QStringLiteral("page=2&size=100"), Json{{"content", Json::array({item(2)})}, {"totalPages", 3}, {"last", false}});
    // Page 3 has an answer ready, so a request for it would succeed and leave a document; its
    // absence below shows that the walk stopped.
    scriptPage(QStringLiteral("page=3&size=100"), Json{{"content", Json::array({item(3)})}, {"last", true}});
    EXPECT_EQ(failureOf([&] { await(repository->allPages(QStringLiteral("/paged"), QStringLiteral("id"))); }),
              QStringLiteral("历史分页含重复记录，请刷新重试"));
    // Cache ids use the path as the caller gave it, without the /api prefix of the request,
    // followed by the page parameters. Each page is a document of its own with the untouched
    // answer under "data".
    const std::optional<Json> one = document(kCourseCache, QStringLiteral("/paged:{\"page\":1,\"size\":100}"));
    ASSERT_TRUE(one);
    EXPECT_EQ((*one)["data"], first);
    // The page that failed the check is kept too, since its answer did arrive.
    EXPECT_TRUE(document(kCourseCache, QStringLiteral("/paged:{\"page\":2,\"size\":100}")));
    EXPECT_FALSE(document(kCourseCache, QStringLiteral("/paged:{\"page\":3,\"size\":100}")));
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/paged")).size(), 2) << "page 3 is never asked";

    service().reset();
    scriptPage(QStringLiteral("page=1&size=100"), Json{{"content", Json::array({item(1)})}, {"totalPages", 2}, {"last", false}});
    // last is still false on page 2 of 2: reaching the announced totalPages ends the walk by
    // itself, so no third request may follow.
    scriptPage(QStringLiteral("page=2&size=100"), Json{{"content", Json::array({item(2)})}, {"totalPages", 2}, {"last", false}});
    EXPECT_EQ(await(repository->allPages(QStringLiteral("/paged"), QStringLiteral("id"))).size(), 2u);
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/paged")).size(), 2);
}

TEST_F(CoursesRepositoryTest, ADirectReadServesItsCacheOnlyWithoutAnAnswer) {
    const QString path = QStringLiteral("/api/courses/12/stages/4/terms/31/overview");
    // The first read reaches the service and fills the cache that the following steps fall back
    // on.
    const Json live = await(repository->termOverview(12, 4, 31)).json();
    const std::optional<Json> cached = document(kCourseCache, QStringLiteral("/courses/12/stages/4/terms/31/overview:{}"));
    ASSERT_TRUE(cached);
    EXPECT_EQ((*cached)["data"], live);

    // The connection closes before the first byte of the answer. The scripted empty object differs
    // from the live data, so equality with live can only come from the cache.
    service().script({.path = path, .times = 1, .envelope = Envelope{.data = Json::object()}, .dropAfterBytes = 0});
    EXPECT_EQ(await(repository->termOverview(12, 4, 31)).json(), live) << "no answer: the cached copy";
    // A 500 is an answer, so its message must reach the caller even though a good copy is still
    // cached. Falling back here would hide a refusal behind old data.
    service().script({.path = path, .times = 1, .status = 500,
                      .envelope = Envelope{.code = 500, .message = "down", .errorCode = "SERVER_ERROR"}});
    EXPECT_EQ(failureOf([&] { await(repository->termOverview(12, 4, 31)); }), QStringLiteral("down"));

    // An answer for term 32 to a request for term 31 is refused as inconsistent, again without
    // turning to the cached copy.
    Json other = live;
    other["term"]["termId"] = 32;
    service().script({.path = path, .times = 1, .envelope = Envelope{.data = other}});
    EXPECT_EQ(failureOf([&] { await(repository->termOverview(12, 4, 31)); }), QStringLiteral("学期信息不一致，请刷新重试"));
}

TEST_F(CoursesRepositoryTest, TermReadsCheckTheirTermAndCacheEachPage) {
    // The assignment filter becomes part of the cache id, so filtered and unfiltered histories of
    // one term do not overwrite each other.
    await(repository->termSubmissions(12, 4, 31, 7));
    EXPECT_TRUE(document(kCourseCache, QStringLiteral("/courses/12/stages/4/terms/31/submissions:") +
                                           QStringLiteral("{\"assignmentId\":7,\"page\":1,\"size\":100}")));
    // One entry of term 30 in the history of term 31 is enough to refuse the read.
    service().script({.path = "/api/courses/12/stages/4/terms/31/submissions",
                      .envelope = Envelope{.data = Json{{"content", Json::array({Json{{"submissionId", "x"}, {"termId", 30}}})},
                                                        {"last", true}}}});
    EXPECT_EQ(failureOf([&] { await(repository->termSubmissions(12, 4, 31)); }),
              QStringLiteral("提交历史期次信息不一致，请刷新重试"));
    EXPECT_EQ(await(repository->termAssignment(12, 4, 31, 7)).json()["assignmentName"], "第一周心得");
    // An assignment that the term does not contain is a failure with its own message, not an empty
    // result.
    EXPECT_EQ(failureOf([&] { await(repository->termAssignment(12, 4, 31, 8)); }),
              QStringLiteral("本期没有可读取的这份作业"));
}

TEST_F(CoursesRepositoryTest, ASubmissionIdIsOneEncodedPathSegment) {
    // The id holds a space and a slash. Unencoded, the slash would split it and address a further
    // segment "compare"; encoded as %20 and %2F it stays one segment, and the service merely finds
    // no such submission.
    EXPECT_EQ(failureOf([&] { await(repository->submission(12, QStringLiteral("s 1/compare"))); }),
              QStringLiteral("课程内容不存在"));
    const QList<RecordedRequest> sent = service().requests();
    // Guards the access to the last request, which is not valid on an empty list.
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.back().path, QStringLiteral("/api/courses/12/submissions/s%201%2Fcompare"));
}

TEST_F(CoursesRepositoryTest, ASuccessfulSubmitCachesTheAnswerAndClearsTheJournal) {
    const Json sent = body(QUuid::createUuid().toString(QUuid::WithoutBraces), Json{{"essay", "今天的发现"}});
    const Json created = submit(sent);
    const QString id = json::toQt(created["submissionId"].get<std::string>());
    // The answer is stored under the id a direct read of this submission would use, so that read
    // has a copy to fall back on without having been made before.
    EXPECT_EQ((*document(kCourseCache, QStringLiteral("/courses/12/submissions/") + id + QStringLiteral(":{}")))["data"], created);
    // With the answer in hand nothing is left to recover, so both the pending record and the draft
    // must go.
    EXPECT_FALSE(document(kCoursePendingSubmissions, key));
    EXPECT_FALSE(document(kCourseAssignmentDrafts, key));
}

TEST_F(CoursesRepositoryTest, AnUnconfirmedSubmissionIsResentOnlyAsItWas) {
    const Json sent = body(QStringLiteral("11111111-1111-4111-8111-111111111111"), Json{{"essay", "今天的发现"}});
    // The service commits the submission but its answer is lost, so from this side the result is
    // unknown. The record must survive, since it holds the requestId under which the send can be
    // repeated.
    service().setState(QStringLiteral("course_faults"), Json{{"dropAnswers", 1}});
    EXPECT_NE(failureOf([&] { submit(sent); }), QStringLiteral("<no failure>"));
    EXPECT_TRUE(document(kCoursePendingSubmissions, key)) << "a lost answer keeps the record";
    EXPECT_TRUE(document(kCourseAssignmentDrafts, key));

    Json changed = sent;
    // Only the requestId differs. A new id would make the service commit a second submission, so
    // the repository has to refuse it before sending while the first result is open.
    changed["requestId"] = "22222222-2222-4222-8222-222222222222";
    const int before = submitRequests();
    EXPECT_EQ(failureOf([&] { submit(changed); }), QStringLiteral("上一份提交结果尚未确认，请先恢复原请求"));
    EXPECT_EQ(submitRequests(), before) << "nothing is sent";

    // The identical body is allowed through, and the service recognises its requestId: two sends,
    // one commit, and the answer now clears the record.
    submit(sent);
    EXPECT_EQ(storedSubmissions(), 1) << "the service committed once";
    EXPECT_FALSE(document(kCoursePendingSubmissions, key));
}

// A form rejection drops the record only on its first send; any definite
// refusal keeps its code in the record; a conflict keeps record and draft.
TEST_F(CoursesRepositoryTest, RefusalsKeepOrDropTheRecordByWhatTheyMean) {
    // An empty required answer is rejected by the form. On a first send this proves that nothing
    // was committed, so the record can go and a corrected body may follow.
    const Json empty = body(QStringLiteral("33333333-3333-4333-8333-333333333333"), Json{{"essay", ""}});
    EXPECT_EQ(failureOf([&] { submit(empty); }), QStringLiteral("请填写必填项"));
    EXPECT_FALSE(document(kCoursePendingSubmissions, key)) << "a first send's form rejection drops the record";
    EXPECT_TRUE(document(kCourseAssignmentDrafts, key)) << "the draft stays";

    // Revision 2 against the current 3. The refusal is definite, yet the record stays and carries
    // the code, so the conflict can still be told from a lost answer later.
    const Json stale = body(QStringLiteral("44444444-4444-4444-8444-444444444444"), Json{{"essay", "一段心得"}}, 2);
    EXPECT_EQ(failureOf([&] { submit(stale); }), QStringLiteral("作业已更新，请核对后再提交"));
    const std::optional<Json> refused = document(kCoursePendingSubmissions, key);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["refusedCode"], "COURSE_ASSIGNMENT_REVISION_CHANGED");
    EXPECT_TRUE(document(kCourseAssignmentDrafts, key));

    // The same body again: its second send is refused by the form, and the record stays.
    service().script({.method = "POST", .path = "/api/courses/12/assignments/7/submissions", .times = 1, .status = 400,
                      .envelope = Envelope{.code = 400, .message = "请填写必填项", .errorCode = "TAVIX_FORM_REQUIRED"}});
    EXPECT_EQ(failureOf([&] { submit(stale); }), QStringLiteral("请填写必填项"));
    const std::optional<Json> kept = document(kCoursePendingSubmissions, key);
    ASSERT_TRUE(kept);
    // sends has gone from 1 to 2, which is why the same kind of form rejection that dropped the
    // earlier record keeps this one. refusedCode holds the latest refusal and replaces the
    // revision code.
    EXPECT_EQ((*kept)["sends"], 2);
    EXPECT_EQ((*kept)["refusedCode"], "TAVIX_FORM_REQUIRED");
}

TEST_F(CoursesRepositoryTest, ASubmissionRecordKeepsItsStoredForm) {
    const Json sent = body(QStringLiteral("77777777-7777-4777-8777-777777777777"), Json{{"essay", "旧稿"}});
    // Spelled out as text instead of using the constant, so that the stored name itself is held by
    // this test.
    const QString collection = QStringLiteral("course_pending_submissions");
    const auto documents = courseAccountDocuments(container(), QStringLiteral("u1"));
    // A record as earlier versions wrote it, whose answer was lost: its own form schema goes on with it.
    const QString stored = QStringLiteral(R"({"body":)") + json::dump(sent) +
                           QStringLiteral(R"(,"formSchema":{"fields":[{"id":"essay"}]},"sends":1})");
    await(documents->put(collection, key, *json::parse(stored)));
    // Losing this answer too keeps the record in place, so its form after the resend can be read.
    service().setState(QStringLiteral("course_faults"), Json{{"dropAnswers", 1}});
    EXPECT_NE(failureOf([&] { submit(sent); }), QStringLiteral("<no failure>"));
    const std::optional<Json> resent = await(documents->get(collection, key));
    ASSERT_TRUE(resent);
    // Compared as text, so a renamed, added or dropped member would show. Only sends moves, from 1
    // to 2; the empty field list that submit passes does not replace the stored schema.
    EXPECT_EQ(json::dump(*resent), QStringLiteral(R"({"body":)") + json::dump(sent) +
                                       QStringLiteral(R"(,"formSchema":{"fields":[{"id":"essay"}]},"sends":2})"));

    submit(sent);
    EXPECT_EQ(storedSubmissions(), 1) << "the service committed once";
    EXPECT_FALSE(await(documents->get(collection, key)));
}

TEST_F(CoursesRepositoryTest, TheSameAssignmentInAnotherTermHasItsOwnJournal) {
    // Two lost answers, one for each term, so both records stay behind to be looked at.
    service().setState(QStringLiteral("course_faults"), Json{{"dropAnswers", 2}});
    Json first = body(QStringLiteral("55555555-5555-4555-8555-555555555555"), Json{{"essay", "第一期"}});
    EXPECT_NE(failureOf([&] { submit(first); }), QStringLiteral("<no failure>"));
    Json other = body(QStringLiteral("66666666-6666-4666-8666-666666666666"), Json{{"essay", "第二期"}});
    // The body names the term as well as the call, so both have to say 32.
    other["termId"] = 32;
    // This call fails too, through its lost answer. What matters is the wording: the open record
    // of term 31 must not block term 32, as it would if the key left the term out.
    EXPECT_NE(failureOf([&] { await(repository->submit(12, 7, 32, other, Json::object())); }),
              QStringLiteral("上一份提交结果尚未确认，请先恢复原请求"));
    EXPECT_TRUE(document(kCoursePendingSubmissions, assignmentKey(12, 7, 31)));
    EXPECT_TRUE(document(kCoursePendingSubmissions, assignmentKey(12, 7, 32)));
}

TEST_F(CoursesRepositoryTest, TheJournalBelongsToTheServerAsWellAsTheUser) {
    const Json record{{"body", body(QStringLiteral("55555555-5555-4555-8555-555555555555"), Json{{"essay", "心得"}})},
                      {"formSchema", Json::object()},
                      {"sends", 1}};
    // The scope combines the address of the server with the user id, so the same user id on two
    // servers gets separate journals.
    const QString scope = readAccountScope(container().read(apiClientProvider)->httpClient()->options().baseUrl,
                                           QStringLiteral("u1"));
    EXPECT_NE(scope, QStringLiteral("u1"));
    EXPECT_TRUE(scope.contains(service().baseUrl()));
    // Written through the account documents rather than by submitting; the repository finding it
    // shows that both use the same scope.
    await(courseAccountDocuments(container(), QStringLiteral("u1"))->put(kCoursePendingSubmissions, key, record));
    EXPECT_EQ(await(repository->pendingSubmission(key)), record);
    // Same database and same user, but without the server in the scope: the record must be
    // invisible here.
    const auto byUserAlone = std::make_shared<AccountDocumentStore>(container().read(databaseProvider), QStringLiteral("u1"));
    EXPECT_FALSE(await(byUserAlone->get(kCoursePendingSubmissions, key)));
    EXPECT_EQ(repository->userId(), QStringLiteral("u1"));
}

}  // namespace
}  // namespace verdane::test
