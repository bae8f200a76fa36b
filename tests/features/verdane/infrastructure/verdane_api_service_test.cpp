// VerdaneApiService over real HTTPS to the test service: its own envelope
// check, the transport mapping, the prefixes, and the commitments snapshot.
#include "features/verdane/infrastructure/verdane_api_service.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/request_extra.h"
#include "tests/features/verdane/infrastructure/verdane_service_fixture.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane::test {
namespace {

using domain::ActionEntity;
using domain::CommitmentEntity;
using domain::CreateActionRequest;
using domain::CreateActionResponse;
using domain::CreateCommitmentRequest;
using domain::CreateCommitmentResponse;
using domain::UpdateActionRequest;
using domain::VerdaneApiService;

// The exception's class and text as the caller sees them.
struct Failure {
    // One of "business", "server", "network", "other" or "none", set by failureOf from the
    // exception type it caught.
    QString kind;
    QString message;
    // Filled only from a ServerException, and empty there too when the failure carries no code.
    std::optional<int> code;
};

// Awaits the task, drops its result and turns an exception into a Failure that can be compared
// field by field. Success gives kind "none" and an empty message, which the snapshot cases use to
// expect a read that works. Types not named here end up as "other".
template <typename T>
Failure failureOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const BusinessException& e) {
        return {"business", e.message(), {}};
    } catch (const ServerException& e) {
        return {"server", e.message(), e.code()};
    } catch (const NetworkException& e) {
        return {"network", e.message(), {}};
    } catch (const std::exception& e) {
        return {"other", QString::fromUtf8(e.what()), {}};
    }
    return {"none", {}, {}};
}

// Tests either script the answer for a path or let the test service answer from its own state,
// then call through the API service and compare the result or the Failure.
class VerdaneApiServiceTest : public VerdaneServiceTest {};

// A bad envelope or unreadable data is reported with the prefix "获取行为列表失败: " and no code. An HTTP
// error status is reported without the prefix and with its status: 404 keeps the message of its
// envelope, while the HTML body of the 502 gives the general "请求失败".
TEST_F(VerdaneApiServiceTest, ChecksTheEnvelopeOfEveryAnswer) {
    // The cases leave out the path, which the loop fills in, and an expected Failure with two
    // values means that no code is set.
    const struct {
        const char* name;
        Script script;
        Failure expected;
    } cases[] = {
        {"array body",
         {.body = QByteArray("[1,2]")},
         {"server", "获取行为列表失败: FormatException: Invalid API response format"}},
        {"plain text",
         {.body = QByteArray("hello"), .contentType = QByteArray("text/plain")},
         {"server", "获取行为列表失败: FormatException: Invalid API response format"}},
        {"code as text",
         {.envelope = Envelope{.code = "200", .data = Json::object()}},
         {"server", "获取行为列表失败: TypeError: type 'String' is not a subtype of type 'int' of 'code'"}},
        {"no message",
         {.body = QByteArray(R"({"code":200,"data":{}})"), .contentType = QByteArray("application/json")},
         {"server", "获取行为列表失败: TypeError: type 'Null' is not a subtype of type 'String' of 'message'"}},
        {"null data",
         {.envelope = Envelope{.message = "空数据"}},
         {"server", "获取行为列表失败: AppException: 空数据"}},
        {"refusal in the envelope",
         {.envelope = Envelope{.code = 500, .message = "服务繁忙"}},
         {"server", "获取行为列表失败: AppException: 服务繁忙"}},
        {"HTTP 404 with a message",
         {.status = 404, .envelope = Envelope{.code = 404, .message = "没有这个页面"}},
         {"server", "没有这个页面", 404}},
        {"HTTP 502 with HTML",
         {.status = 502, .body = QByteArray("<html>bad gateway</html>"), .contentType = QByteArray("text/html")},
         {"server", "请求失败", 502}},
        {"one malformed action fails the page",
         {.envelope = Envelope{.data = Json::parse(R"({"items":[{"actionId":"a","userId":"u","title":"t",
                                                      "type":"POSITIVE"}],"currentPage":1,"totalPages":1,
                                                      "totalItems":1})")}},
         {"server", "获取行为列表失败: FormatException: 无法读取记录日期"}},
    };
    const auto api = apiService();
    for (const auto& c : cases) {
        // Clears the previous case's script, which was set for the same path and could otherwise
        // answer this call.
        service().reset();
        Script script = c.script;
        script.path = "/api/actions/all";
        service().script(script);
        const Failure failure = failureOf(api->getActions(1, 50));
        EXPECT_EQ(failure.kind, c.expected.kind) << c.name;
        EXPECT_EQ(failure.message, c.expected.message) << c.name;
        EXPECT_EQ(failure.code, c.expected.code) << c.name;
    }
}

// The same kind of answer, a message without data, is scripted for all seven paths. The four
// update, complete and delete calls accept it, while the detail read and the two creates must fail
// with their own prefix because they have a record to return.
TEST_F(VerdaneApiServiceTest, WritesSucceedWithoutDataReadsAndCreatesNeedIt) {
    const auto api = apiService();
    for (const char* path :
         {"/api/actions/update", "/api/actions/delete", "/api/commitments/complete", "/api/commitments/delete",
          "/api/actions/detail", "/api/actions/create", "/api/commitments/create"}) {
        // Of these paths only the detail is read with GET, so the method follows from the end of
        // the path.
        service().script({.method = QString::fromLatin1(path).endsWith("detail") ? "GET" : "POST",
                          .path = path,
                          .envelope = Envelope{.message = "没有数据"}});
    }
    UpdateActionRequest update;
    update.actionId = "a1";
    update.title = "t";
    // These four are awaited bare, so an exception from one of them fails the test.
    await(api->updateAction(update));
    await(api->deleteAction("a1"));
    await(api->completeCommitment("c1"));
    await(api->deleteCommitment("c1"));
    EXPECT_EQ(failureOf(api->getActionDetail("a1")).message, "获取行为详情失败: AppException: 没有数据");
    EXPECT_EQ(failureOf(api->createAction(CreateActionRequest{.title = "t"})).message,
              "创建行为失败: AppException: 没有数据");
    EXPECT_EQ(failureOf(api->createCommitment(CreateCommitmentRequest{.content = "c"})).message,
              "创建承诺失败: AppException: 没有数据");
}

TEST_F(VerdaneApiServiceTest, ADeleteRefusedWithConflictIsABusinessRefusal) {
    const auto api = apiService();
    // Two answers for one path, each good for a single request: the first delete gets the 409 and
    // the second the 500.
    service().script({.method = "POST",
                      .path = "/api/actions/delete",
                      .times = 1,
                      .envelope = Envelope{.code = 409, .message = "该行为已被练习记录引用"}});
    service().script({.method = "POST",
                      .path = "/api/actions/delete",
                      .times = 1,
                      .envelope = Envelope{.code = 500, .message = "服务繁忙"}});
    // The 409 in the envelope becomes a BusinessException with the service's text unchanged. The
    // 500 from the same call keeps the usual "删除行为失败: " prefix.
    const Failure conflict = failureOf(api->deleteAction("a1"));
    EXPECT_EQ(conflict.kind, "business");
    EXPECT_EQ(conflict.message, "该行为已被练习记录引用");
    EXPECT_EQ(failureOf(api->deleteAction("a1")).message, "删除行为失败: AppException: 服务繁忙");
}

TEST_F(VerdaneApiServiceTest, TransportFailuresAreMappedByKindAndNeverPrefixed) {
    // The read limit of 300 ms is far below the scripted delay of 2000 ms, so the call has to give
    // up before the answer comes.
    const auto api = apiService("u1", {.boundedReadLimit = std::chrono::milliseconds(300)});
    service().script({.path = "/api/actions/all", .times = 1, .envelope = Envelope{}, .delayMs = 2000});
    const Failure slow = failureOf(api->getActions(1, 50));
    EXPECT_EQ(slow.kind, "network");
    EXPECT_EQ(slow.message, "网络连接超时，请检查网络连接");

    // Builds the service for the guest account directly. The same read then fails with code 401
    // and its own text, again without the list prefix.
    const auto guest = std::make_shared<VerdaneApiService>(
        std::make_shared<ServiceChain>(service().url("/api"))->client, QStringLiteral("guest"));
    const Failure signedOut = failureOf(guest->getActions(1, 50));
    EXPECT_EQ(signedOut.kind, "server");
    EXPECT_EQ(signedOut.message, "请先登录");
    EXPECT_EQ(signedOut.code, 401);
}

TEST_F(VerdaneApiServiceTest, RecordsTravelThroughTheServiceForTheirOwnerOnly) {
    const auto api = apiService();
    CreateActionRequest request{.actionId = "a-new",
                                .createdAt = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000),
                                .title = "Helped a neighbour",
                                .type = ActionType::neutral,
                                .seedIds = {2, 5}};
    request.pluginContent = Json{{"mood", "calm"}};
    const CreateActionResponse created = await(api->createAction(request));
    EXPECT_EQ(created.actionId, "a-new");
    EXPECT_EQ(created.timestamp.toMSecsSinceEpoch(), 1'750'000'000'000);
    // The body that arrived at the service must equal the request's own JSON, so no field is lost
    // or changed on the way.
    EXPECT_EQ(service().requests("POST", "/api/actions/create").last().json(), request.toJson());
    // "Bearer " with its space is seven characters, so only the scheme is compared and not the
    // token.
    EXPECT_EQ(service().requests("POST", "/api/actions/create").last().header("authorization").left(7), "Bearer ");

    // The deadline is 1'750'003'600'000 - 1'750'000'000'000 = 3'600'000 ms after creation, which
    // is the time frame of 60 minutes expected below.
    const CreateCommitmentResponse promise =
        await(api->createCommitment({.createdAt = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000),
                                     .deadlineAt = QDateTime::fromMSecsSinceEpoch(1'750'003'600'000),
                                     .actionId = "a-new",
                                     .content = "call"}));
    // The detail also brings the commitment made above, because that one names "a-new" as its
    // action.
    const ActionEntity detail = await(api->getActionDetail("a-new"));
    EXPECT_EQ(detail.title, "Helped a neighbour");
    EXPECT_EQ(detail.type, ActionType::neutral);
    EXPECT_EQ(detail.seedIds, (QList<qint64>{2, 5}));
    EXPECT_EQ(detail.pluginContent, (Json{{"mood", "calm"}}));
    ASSERT_EQ(detail.commitments.size(), 1);
    EXPECT_EQ(detail.commitments.front().id, promise.commitmentId);
    EXPECT_EQ(promise.timeFrame, 60);

    // The two creates and the detail read make at least three requests; the check keeps the loop
    // from passing over an empty list.
    ASSERT_GE(lastChain().seen->seen.size(), 3u);
    // Each request carries the id of the account it was made for, next to the token.
    for (const HttpRequestOptions& sent : lastChain().seen->seen) {
        EXPECT_EQ(sent.extra.value(requestExtra::expectedUserId).toString(), "u1") << sent.path.toStdString();
    }
    // A second account on the same service sees an empty list, and asking for the first one's
    // action by id is answered as if it did not exist.
    const auto other = apiService("u2");
    EXPECT_EQ(await(other->getActions(1, 50)).totalItems, 0);
    EXPECT_EQ(failureOf(other->getActionDetail("a-new")).message, "行为不存在");

    await(api->completeCommitment(promise.commitmentId));
    const QList<CommitmentEntity> commitments = await(api->getCommitments());
    ASSERT_EQ(commitments.size(), 1);
    EXPECT_EQ(commitments.front().status, CommitmentStatus::fulfilled);
    // Deleting the action takes its commitment along, so both lists are empty afterwards.
    await(api->deleteAction("a-new"));
    EXPECT_EQ(await(api->getActions(1, 50)).totalItems, 0);
    EXPECT_TRUE(await(api->getCommitments()).isEmpty());
}

// Sets the service's commitments to c1 up to the given count, all owned by u1. The timestamp falls
// by 1 ms with each i, so c1 is the newest. That gives the order the snapshot test expects; sorted
// as text, the ids would run c1, c10, c100.
void seedCommitments(TestService& service, int count) {
    Json mine = Json::object();
    for (int i = 1; i <= count; ++i) {
        const std::string id = "c" + std::to_string(i);
        mine[id] = Json{{"commitmentId", id},
                        {"actionId", nullptr},
                        {"userId", "u1"},
                        {"content", "promise"},
                        {"timestamp", 1'750'000'000'000 - i},
                        {"deadline", 1'760'000'000'000},
                        {"timeFrame", 60},
                        {"status", "PENDING"}};
    }
    service.setState("commitments", Json{{"u1", mine}});
}

// Builds the data of one page. The page fields are Json rather than numbers so that a case can
// pass text for a number, or null to leave the field out.
Json commitmentPage(std::initializer_list<const char*> ids, Json currentPage, Json totalPages, Json totalItems) {
    Json items = Json::array();
    for (const char* id : ids) {
        items.push_back(
            Json{{"commitmentId", id}, {"userId", "u1"}, {"content", "x"}, {"timestamp", 1}, {"status", "PENDING"}});
    }
    Json data{{"items", items}, {"currentPage", currentPage}, {"totalPages", totalPages}, {"totalItems", totalItems}};
    // Takes out the fields that were passed as null, so the service sends them as absent. erase
    // returns the next element, which is why the loop itself does not advance.
    for (auto it = data.begin(); it != data.end();) {
        it = it->is_null() && it.key() != "items" ? data.erase(it) : std::next(it);
    }
    return data;
}

TEST_F(VerdaneApiServiceTest, CommitmentsAreReadAsOneConsistentSnapshot) {
    const auto api = apiService();
    // With 100 to a page, 250 commitments need three requests, the last of them for 50.
    seedCommitments(service(), 250);
    const QList<CommitmentEntity> all = await(api->getCommitments());
    ASSERT_EQ(all.size(), 250);
    EXPECT_EQ(all.front().id, "c1");
    EXPECT_EQ(all.back().id, "c250");
    const auto pages = service().requests("GET", "/api/commitments/all");
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[2].query, "page=3&size=100");
    EXPECT_EQ(service().requests().size(), 3 + 1 /* the login */);

    // An empty list is also read with one request, and its single page ends the walk.
    resetService();
    EXPECT_TRUE(await(apiService()->getCommitments()).isEmpty());
    EXPECT_EQ(service().requests("GET", "/api/commitments/all").size(), 1);
}

// Pages are read on the transport's worker; what is wrong with one is refused
// as the walk checks it, a change of the total before a bad current page.
TEST_F(VerdaneApiServiceTest, ACommitmentListThatChangesWhileReadOrIsMalformedIsRefused) {
    // Every refusal starts with this text. Those of the page walk itself add "AppException: ",
    // while values of the wrong kind name their own error type.
    const QString failed = "获取承诺列表失败: ";
    const QString prefix = failed + "AppException: ";
    // These pages start out well formed and have one field replaced, so only that field can be the
    // cause of the refusal.
    Json notAList = commitmentPage({}, 1, 1, 1);
    notAList["items"] = "c1";
    Json notAnObject = commitmentPage({}, 1, 1, 1);
    notAnObject["items"] = Json::array({"c1"});
    // Page 2 is wrong twice: its total is 3 where page 1 said 2, and its current page is text. The
    // expected message shows which check comes first.
    Json badCurrentPage = commitmentPage({"c2"}, 2, 2, 3);
    badCurrentPage["currentPage"] = "second";
    const struct {
        const char* name;
        Json page1;
        // Empty where the walk has to stop at page 1, either refused or complete; no second answer
        // is scripted then.
        std::optional<Json> page2;
        QString expected;  // empty: read succeeds
    } cases[] = {
        {"total grows", commitmentPage({"c1"}, 1, 2, 2), commitmentPage({"c2"}, 2, 2, 3),
         prefix + "承诺在分页读取期间发生变化，请重试；本地缓存保留"},
        {"repeated id", commitmentPage({"c1"}, 1, 2, 2), commitmentPage({"c1"}, 2, 2, 2),
         prefix + "承诺分页重复，请重试"},
        {"short last page", commitmentPage({"c1"}, 1, 2, 3), commitmentPage({"c2"}, 2, 2, 3),
         prefix + "承诺分页不完整"},
        {"wrong current page", commitmentPage({"c1"}, 2, 1, 1), std::nullopt,
         prefix + "承诺在分页读取期间发生变化，请重试；本地缓存保留"},
        {"no current page is fine", commitmentPage({"c1"}, nullptr, 1, 1), std::nullopt, {}},
        {"no total pages ends the read", commitmentPage({"c1"}, 1, nullptr, 1), std::nullopt, {}},
        {"items no list", notAList, std::nullopt,
         failed + "TypeError: type 'String' is not a subtype of type 'List<dynamic>' of 'items'"},
        {"an item no object", notAnObject, std::nullopt, failed + "FormatException: 缺少对象数据"},
        {"a total that is no number", commitmentPage({"c1"}, 1, 1, "one"), std::nullopt,
         failed + "TypeError: type 'String' is not a subtype of type 'num' of 'totalItems'"},
        {"a changed total before a bad current page", commitmentPage({"c1"}, 1, 2, 2), badCurrentPage,
         prefix + "承诺在分页读取期间发生变化，请重试；本地缓存保留"},
    };
    for (const auto& c : cases) {
        resetService();
        const auto api = apiService();
        // The path includes the query, so each page gets an answer of its own.
        service().script({.path = "/api/commitments/all?page=1&size=100", .envelope = Envelope{.data = c.page1}});
        if (c.page2) {
            service().script({.path = "/api/commitments/all?page=2&size=100", .envelope = Envelope{.data = *c.page2}});
        }
        // For the cases that succeed, failureOf returns an empty message, which equals their empty
        // expectation.
        const Failure failure = failureOf(api->getCommitments());
        EXPECT_EQ(failure.message, c.expected) << c.name;
    }
}

TEST_F(VerdaneApiServiceTest, ACommitmentSnapshotPastItsTimeLimitIsRefused) {
    // 150 commitments take two pages: the first is answered from the service's state, the second
    // by the slow script below.
    seedCommitments(service(), 150);
    // This limit covers the reading of the snapshot. Page 2 comes after 1500 ms against 400 ms
    // allowed, and the refusal is prefixed like the walk's other ones, unlike the network failure
    // when a single read is too slow.
    const auto api = apiService("u1", {.snapshotLimit = std::chrono::milliseconds(400)});
    service().script({.path = "/api/commitments/all?page=2&size=100",
                      .envelope = Envelope{.data = Json::object()},
                      .delayMs = 1500});
    const Failure failure = failureOf(api->getCommitments());
    EXPECT_EQ(failure.message, "获取承诺列表失败: AppException: 刷新暂未完成，本机内容已保留，请稍后重试");
}

}  // namespace
}  // namespace verdane::test
