// The send journal, attachments, downloads, the e-mail records and the
// unread count against the test service: a lost answer is replayed with its
// first requestId (one message on the service), undecided failures keep the
// record, a definite refusal marks it, and e-mail answers lost in flight are
// recovered instead of repeated.
#include "features/messages/application/communication_providers.h"
#include "features/messages/application/message_inbox_reads.h"
#include "features/messages/domain/message_validation.h"
#include "features/messages/infrastructure/attachment_downloader.h"
#include "features/messages/infrastructure/rest_communication_repository.h"
#include "core/database/account_document_store.h"
#include "core/error/app_exceptions.h"
#include "core/database/database_provider.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;
using test::Envelope;
using test::Script;

// Drives the repository of the signed-in user u1 against the test service and looks at both ends:
// what the service received, and what the journal still holds. A test usually sets up a fault or a
// scripted answer, makes the call, then reads the record with pending() and the requests with
// service().requests(). The journal lives in the container's database under the scope of base URL
// and user, so a second repository or a plain document store over the same scope sees the same
// records. The downloader tests extend the fixture with waits that they can observe. Scripted
// answers are used up by count, after which the service answers by itself.
class CommunicationRepositoryTest : public test::SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    std::shared_ptr<CommunicationRepository> repository() { return container().read(communicationRepositoryProvider); }
    // A repository of u1 over the container's client and database that
    // nothing else holds: what a page lets go of.
    std::shared_ptr<CommunicationRepository> unheldRepository() {
        const std::shared_ptr<HttpClient> client = container().read(httpClientProvider);
        const QString baseUrl = client->options().baseUrl;
        // Built on the same database and account scope as the container's repository, so a record
        // written by one can be read through the other.
        return std::make_shared<RestCommunicationRepository>(
            UserApi(client, QStringLiteral("u1")),
            std::make_shared<AccountDocumentStore>(container().read(databaseProvider),
                                                   readAccountScope(baseUrl, QStringLiteral("u1"))),
            baseUrl);
    }
    int threadCount() {
        const Json state = service().state(QStringLiteral("messages"));
        // The user may have no entry in the state yet. The state is const, so a missing key must
        // not be indexed and counts as no threads.
        return state.contains("u1") ? int(state["u1"]["threads"].size()) : 0;
    }
    // Catches only UserApiException; another type leaves the helper and fails the test as an
    // unexpected exception.
    template <typename Call>
    UserApiException failureOf(Call call) {
        try {
            call();
        } catch (const UserApiException& failure) {
            return failure;
        }
        ADD_FAILURE() << "no failure";
        // An empty exception lets the caller's comparisons run on after the failure has been
        // recorded.
        return UserApiException(QString());
    }
};

TEST_F(CommunicationRepositoryTest, ALostAnswerIsReplayedWithTheSameRequestAndMakesOneMessage) {
    const auto repo = repository();
    // Loses the answer to one request, so the repository can't tell whether the message arrived.
    service().setState(QStringLiteral("messages_faults"), Json{{"dropAnswers", 1}});
    EXPECT_ANY_THROW(await(repo->sendMessage(QStringLiteral("message:new"), {}, QStringLiteral("first text"),
                                             QStringLiteral("  Help  "), std::nullopt)));
    const std::optional<Json> record = await(repo->pending(QStringLiteral("message:new")));
    ASSERT_TRUE(record && record->contains("request"));
    // A lost answer decides nothing, so the request is stored without the rejected mark.
    EXPECT_FALSE(record->contains("rejected"));
    // Whatever the caller passes now, the stored request goes out again.
    const Json answer = await(repo->sendMessage(QStringLiteral("message:new"), {}, QStringLiteral("other text"),
                                                QStringLiteral("Other"), std::nullopt));
    EXPECT_TRUE(answer["threadId"].is_string());
    const QList<test::RecordedRequest> posts = service().requests("POST", "/api/messages/threads");
    ASSERT_EQ(posts.size(), 2);
    // Equal bodies include the requestId, by which the service recognises the second post as the
    // first one. A new id would make a second thread.
    EXPECT_EQ(posts[0].json(), posts[1].json());
    // The subject was passed with spaces around it and is trimmed before it is stored and sent.
    EXPECT_EQ(posts[0].json()["subject"], "Help");
    EXPECT_EQ(posts[0].json()["bodyMarkdown"], "first text");
    EXPECT_EQ(threadCount(), 1);
    // A successful answer removes the record, which frees the key for a new message.
    EXPECT_FALSE(await(repo->pending(QStringLiteral("message:new"))));
}

TEST_F(CommunicationRepositoryTest, ASendRecordKeepsItsStoredForm) {
    const QString baseUrl = container().read(httpClientProvider)->options().baseUrl;
    AccountDocumentStore documents(container().read(databaseProvider), readAccountScope(baseUrl, QStringLiteral("u1")));
    // The document store is used directly here, so the collection name has to be the one that the
    // repository writes to.
    const QString collection = QStringLiteral("communication.pending.v1");
    // A record as earlier versions left it: replayed exactly as it stands.
    const std::string stored =
        R"({"diagnostic":{"report":"r"},"request":{"method":"POST","path":"/messages/threads","body":)"
        R"({"requestId":"old-request","subject":"Old","bodyMarkdown":"kept text","mediaIds":[]}},"attachments":[]})";
    await(documents.put(collection, QStringLiteral("message:new"), *json::parse(QString::fromStdString(stored))));
    const auto repo = repository();
    await(repo->sendMessage(QStringLiteral("message:new"), {}, QStringLiteral("other"), QStringLiteral("S"), std::nullopt));
    const QList<test::RecordedRequest> posts = service().requests("POST", "/api/messages/threads");
    ASSERT_EQ(posts.size(), 1);
    // Comparing the dumped text checks the order of the keys as well as their values, since Json
    // keeps the order in which they were stored.
    EXPECT_EQ(json::dump(posts[0].json()),
              QString::fromUtf8(R"({"requestId":"old-request","subject":"Old","bodyMarkdown":"kept text","mediaIds":[]})"));
    EXPECT_FALSE(await(documents.get(collection, QStringLiteral("message:new"))));

    // A new record is written in that same form.
    await(documents.put(collection, QStringLiteral("draft-1"), Json{{"diagnostic", {{"report", "r"}}}}));
    service().setState(QStringLiteral("messages_faults"), Json{{"dropAnswers", 1}});
    EXPECT_ANY_THROW(await(repo->sendMessage(QStringLiteral("draft-1"), {}, QStringLiteral("new text"),
                                             QStringLiteral("New"), std::nullopt)));
    std::optional<Json> written = await(documents.get(collection, QStringLiteral("draft-1")));
    ASSERT_TRUE(written);
    // The id is new for each message, so it is checked for its type and then replaced by a fixed
    // one before the whole record is compared.
    const Json requestId = (*written)["request"]["body"]["requestId"];
    ASSERT_TRUE(requestId.is_string());
    (*written)["request"]["body"]["requestId"] = "id";
    EXPECT_EQ(json::dump(*written),
              QString::fromUtf8(R"({"diagnostic":{"report":"r"},"request":{"method":"POST","path":"/messages/threads",)"
                                R"("body":{"requestId":"id","subject":"New","bodyMarkdown":"new text","mediaIds":[]}},)"
                                R"("attachments":[]})"));
}

TEST_F(CommunicationRepositoryTest, TwoSendsOfOneKeyShareOneRequest) {
    const auto repo = repository();
    struct Case {
        const char* key;
        int status;  // the service's answer to the one request
        const char* code;
        bool kept;  // the send record after it
        bool rejected;
    };
    // One row for each way a shared send can end: the answer removes the record, an undecided
    // failure keeps it, and a refusal keeps it and marks it.
    for (const Case& c : {Case{"message:answered", 200, nullptr, false, false},
                          Case{"message:undecided", 503, "SERVICE_BUSY", true, false},
                          Case{"message:refused", 400, "MESSAGE_INVALID", true, true}}) {
        SCOPED_TRACE(c.key);
        // The service keeps its requests and threads across the rows, so each row counts from
        // where the last one ended.
        const qsizetype postsBefore = service().requests("POST", "/api/messages/threads").size();
        const int threadsBefore = threadCount();
        if (c.status != 200) {
            // Fails one request only. The later send in this row then reaches the service's normal
            // handling.
            service().script({.method = "POST", .path = "/api/messages/threads", .times = 1, .status = c.status,
                              .envelope = Envelope{.code = c.status, .message = "no", .errorCode = c.code}});
        }
        const QString key = QString::fromLatin1(c.key);
        // Both are under way before either has read the journal, as from two pages on one key.
        auto first = repo->sendMessage(key, {}, QStringLiteral("first text"), QStringLiteral("Help"), std::nullopt);
        auto second = repo->sendMessage(key, {}, QStringLiteral("other text"), QStringLiteral("Other"), std::nullopt);
        // Turns a result or a failure into a pair that can be compared. Only the status is kept of
        // a failure, which is enough to tell whether both sends ended alike.
        const auto outcome = [](QCoro::Task<Json> task) -> std::pair<std::optional<Json>, std::optional<int>> {
            try {
                return {await(std::move(task)), std::nullopt};
            } catch (const UserApiException& failure) {
                return {std::nullopt, failure.statusCode()};
            }
        };
        const auto firstOutcome = outcome(std::move(first));
        const auto secondOutcome = outcome(std::move(second));
        EXPECT_EQ(firstOutcome, secondOutcome) << "the second send has the first one's outcome";
        if (c.status == 200) {
            ASSERT_TRUE(firstOutcome.first);
            EXPECT_TRUE((*firstOutcome.first)["threadId"].is_string());
        } else {
            EXPECT_EQ(firstOutcome.second, c.status);
        }
        const QList<test::RecordedRequest> posts =
            service().requests("POST", "/api/messages/threads").mid(postsBefore);
        ASSERT_EQ(posts.size(), 1);
        // The second caller's text is dropped: it joins the send under way and does not queue a
        // message of its own.
        EXPECT_EQ(posts[0].json()["bodyMarkdown"], "first text");
        EXPECT_EQ(threadCount(), threadsBefore + (c.status == 200 ? 1 : 0));
        const std::optional<Json> record = await(repo->pending(key));
        ASSERT_EQ(record.has_value(), c.kept);
        if (record) {
            EXPECT_EQ((*record)["request"]["body"], posts[0].json());
            // An undecided record has no rejected field at all, which reads as false here.
            EXPECT_EQ(record->value("rejected", false), c.rejected);
            // Once the shared send has ended, the next one goes out again with the stored request.
            EXPECT_NO_THROW(await(repo->sendMessage(key, {}, QStringLiteral("later"), QStringLiteral("L"),
                                                    std::nullopt)));
            const QList<test::RecordedRequest> again =
                service().requests("POST", "/api/messages/threads").mid(postsBefore);
            ASSERT_EQ(again.size(), 2);
            EXPECT_EQ(again[1].json(), posts[0].json());
            // Neither failed attempt made a thread, so the replay adds the first one for this key.
            EXPECT_EQ(threadCount(), threadsBefore + 1);
        }
    }
}

TEST_F(CommunicationRepositoryTest, UndecidedFailuresKeepTheRecordAndARefusalMarksIt) {
    const auto repo = repository();
    struct Case {
        int status;
        const char* code;
        bool rejected;
    };
    // The 409 shows that a 4xx status alone is not enough: its code leaves the outcome open, so
    // the record stays unmarked like that of the 503. Only the 400 here is a definite refusal.
    for (const Case& c : {Case{409, "CLIENT_REQUEST_CONFLICT", false}, Case{503, "SERVICE_BUSY", false},
                          Case{400, "MESSAGE_INVALID", true}}) {
        SCOPED_TRACE(c.status);
        // A key per status keeps the rows apart. With a shared key the second row would replay the
        // request stored by the first.
        const QString key = QStringLiteral("message:case") + QString::number(c.status);
        service().script({.method = "POST", .path = "/api/messages/threads", .times = 1, .status = c.status,
                          .envelope = Envelope{.code = c.status, .message = "no", .errorCode = c.code}});
        const UserApiException failure = failureOf([&] {
            await(repo->sendMessage(key, {}, QStringLiteral("hi"), QStringLiteral("s"), std::nullopt));
        });
        EXPECT_EQ(failure.statusCode(), c.status);
        const std::optional<Json> record = await(repo->pending(key));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->value("rejected", false), c.rejected);
    }
}

TEST_F(CommunicationRepositoryTest, ARejectedRecordGoesBackToEditingWithANewRequestId) {
    const auto repo = repository();
    const QString key = QStringLiteral("message:new");
    // Two refusals cover the first send and its replay; the third post gets the service's own
    // answer.
    service().script({.method = "POST", .path = "/api/messages/threads", .times = 2, .status = 400,
                      .envelope = Envelope{.code = 400, .message = "bad", .errorCode = "MESSAGE_INVALID"}});
    EXPECT_ANY_THROW(await(repo->sendMessage(key, {}, QStringLiteral("hi"), QStringLiteral("s"), std::nullopt)));
    EXPECT_ANY_THROW(await(repo->sendMessage(key, {}, QStringLiteral("changed"), QStringLiteral("s"), std::nullopt)))
        << "a rejected record is still replayed as it was";
    // This is what gives the message back for editing. Without it the next send would again carry
    // the stored text "hi" and the old requestId.
    await(repo->forget(key));
    await(repo->sendMessage(key, {}, QStringLiteral("changed"), QStringLiteral("s"), std::nullopt));
    const QList<test::RecordedRequest> posts = service().requests("POST", "/api/messages/threads");
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(posts[1].json()["bodyMarkdown"], "hi");
    EXPECT_NE(posts[2].json()["requestId"], posts[0].json()["requestId"]);
    EXPECT_EQ(posts[2].json()["bodyMarkdown"], "changed");
    // The two refused posts made nothing, so only the edited message counts.
    EXPECT_EQ(threadCount(), 1);
}

TEST_F(CommunicationRepositoryTest, RepliesCarryNoSubjectAndIdsStayInTheirSegment) {
    const auto repo = repository();
    const Json created = await(repo->sendMessage(QStringLiteral("message:new"), {}, QStringLiteral("hi"),
                                                 QStringLiteral("s"), std::nullopt));
    const QString threadId = json::toQt(created["threadId"].get<std::string>());
    // The thread id picks the endpoint for replies, and the key carries it too, so that a reply
    // and a new message have separate records.
    await(repo->sendMessage(QStringLiteral("message:") + threadId, {}, QStringLiteral("reply"), std::nullopt, threadId));
    const auto replies = service().requests("POST", QStringLiteral("/api/messages/threads/%1/messages").arg(threadId));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_FALSE(replies[0].json().contains("subject"));
    const Json page = await(repo->messages(threadId, 1));
    EXPECT_EQ(page["content"].size(), 3u) << "the message, the staff reply and the reply";
    const UserApiException missing = failureOf([&] { await(repo->thread(QStringLiteral("../notifications"))); });
    // The id stays one segment, which the client's endpoint guard refuses before sending.
    EXPECT_FALSE(missing.statusCode().has_value());
    // Had the id been joined into the path as it is, "../notifications" would have led to this
    // endpoint.
    EXPECT_TRUE(service().requests("GET", "/api/notifications").isEmpty());
    const Json threads = await(repo->threads());
    // Threads are counted from page 1, unlike notifications, which start at page 0.
    EXPECT_EQ(service().requests("GET", "/api/messages/threads").last().query,
              QStringLiteral("page=1&size=20&unreadOnly=false"));
    EXPECT_EQ(threads["content"].size(), 1u);
}

TEST_F(CommunicationRepositoryTest, UploadsAreRefusedLocallyOutsideOneByteToTenMiB) {
    const auto repo = repository();
    // The limit is 10485760 bytes, which is 10 MiB, so these sizes lie just outside the range at
    // its two ends.
    for (const qsizetype size : {qsizetype(0), qsizetype(10485761)}) {
        EXPECT_EQ(failureOf([&] { await(repo->uploadAttachment(QByteArray(size, 'x'), QStringLiteral("f.bin"))); }).message(),
                  QStringLiteral("单个附件需在 10 MiB 以内"));
    }
    // Both sizes were refused before anything was sent.
    EXPECT_TRUE(service().requests("POST", "/api/messages/attachments").isEmpty());
    const Json uploaded = await(repo->uploadAttachment(QByteArray(10485760, 'x'), QStringLiteral("big.bin")));
    EXPECT_EQ(uploaded["byteSize"], 10485760);
    const QByteArray bytes = await(repo->attachmentBytes(json::toQt(uploaded["mediaId"].get<std::string>()), {}));
    EXPECT_EQ(bytes.size(), 10485760);
    // The usage starts from 52428800 bytes, 50 MiB, so 41943040 remain after this upload.
    EXPECT_EQ(await(repo->attachmentUsage())["remainingBytes"], 52428800 - 10485760);
}

// Adds a downloader whose waiting is replaced, so that the retry rules can be checked by the
// delays asked for and without real time passing.
class AttachmentDownloaderTest : public CommunicationRepositoryTest {
protected:
    // A downloader whose waits are recorded and pass at once.
    AttachmentDownloader downloader() {
        const std::shared_ptr<HttpClient> client = container().read(httpClientProvider);
        auto waits = waits_;
        return AttachmentDownloader(UserApi(client, QStringLiteral("u1")),
                                    [waits](std::chrono::milliseconds delay, std::shared_ptr<CancelToken>) -> QCoro::Task<> {
                                        // Recorded at the moment of the call, outside the
                                        // coroutine. The inner one captures nothing and gets the
                                        // delay as a parameter, so it doesn't depend on this
                                        // lambda staying alive.
                                        waits->push_back(delay);
                                        return [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }(delay);
                                    });
    }
    void scriptStorageDown(std::optional<QByteArray> retryAfter, int times, int status = 503,
                           const char* code = "MEDIA_STORAGE_UNAVAILABLE") {
        Script script{.path = "/api/messages/attachments/m1", .times = times, .status = status,
                      .envelope = Envelope{.code = status, .message = "storage down", .errorCode = code}};
        // Without a value the header is left out entirely, which makes the downloader fall back on
        // its own delays.
        if (retryAfter) {
            script.headers.append({"Retry-After", *retryAfter});
        }
        service().script(script);
    }
    std::shared_ptr<std::vector<std::chrono::milliseconds>> waits_ = std::make_shared<std::vector<std::chrono::milliseconds>>();
};

TEST_F(AttachmentDownloaderTest, WaitsOnlyForUnavailableStorageAndAtMost30Seconds) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::optional<QByteArray> retryAfter;
        int failures;
        int status;
        const char* code;
        std::vector<std::chrono::milliseconds> waits;
        bool succeeds;
    };
    // Three attempts are the most: two failures cost waits of 1 s and 2 s before the third
    // succeeds, and a third failure is passed on without another wait. A Retry-After of 5 s
    // replaces the first 1 s, while 40 s is over the limit and ends the download at once. The
    // status and the code must both match for a retry, so a 503 with another code or a 500 with
    // this code fails straight away.
    const std::vector<Case> cases{
        {"backOff", std::nullopt, 2, 503, "MEDIA_STORAGE_UNAVAILABLE", {1s, 2s}, true},
        {"retryAfterLonger", QByteArray("5"), 1, 503, "MEDIA_STORAGE_UNAVAILABLE", {5s}, true},
        {"retryAfterTooLong", QByteArray("40"), 1, 503, "MEDIA_STORAGE_UNAVAILABLE", {}, false},
        {"threeInARow", std::nullopt, 3, 503, "MEDIA_STORAGE_UNAVAILABLE", {1s, 2s}, false},
        {"otherCode", std::nullopt, 1, 503, "SOMETHING_ELSE", {}, false},
        {"serverError", std::nullopt, 1, 500, "MEDIA_STORAGE_UNAVAILABLE", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failing rows leave their PNG answer unused, and it would otherwise be served to the
        // next row.
        service().reset();
        waits_->clear();
        scriptStorageDown(c.retryAfter, c.failures, c.status, c.code);
        // Reached only after the scripted failures have been used up.
        service().script({.path = "/api/messages/attachments/m1", .body = QByteArray("PNGDATA"),
                          .contentType = QByteArray("image/png")});
        const AttachmentDownloader loader = downloader();
        if (c.succeeds) {
            EXPECT_EQ(await(loader.download(QStringLiteral("m1"))), QByteArray("PNGDATA"));
        } else {
            const UserApiException failure = failureOf([&] { await(loader.download(QStringLiteral("m1"))); });
            EXPECT_EQ(failure.statusCode(), c.status);
            EXPECT_EQ(failure.message(), QStringLiteral("storage down"));
        }
        // Comparing the whole list also catches an extra wait or one in the wrong order.
        EXPECT_EQ(*waits_, c.waits);
    }
}

TEST_F(AttachmentDownloaderTest, JsonAnswersAndOversizedBodiesAreErrors) {
    // The status is 200, but a JSON body in place of a file is an error. Its message and code go
    // into the exception, and the charset after the content type doesn't hide that it is JSON.
    service().script({.path = "/api/messages/attachments/m1", .times = 1,
                      .body = QByteArray(R"({"message":"gone away","errorCode":"MEDIA_EXPIRED"})"),
                      .contentType = QByteArray("application/json; charset=utf-8")});
    const UserApiException failure = failureOf([&] { await(downloader().download(QStringLiteral("m1"))); });
    EXPECT_EQ(failure.message(), QStringLiteral("gone away"));
    EXPECT_EQ(failure.errorCode(), QStringLiteral("MEDIA_EXPIRED"));
    EXPECT_EQ(failure.statusCode(), 200);
    // One byte over 10 MiB, which ends in a FormatException and not in an answer from the service.
    service().script({.path = "/api/messages/attachments/m2", .times = 1, .body = QByteArray(10485761, 'x'),
                      .contentType = QByteArray("application/octet-stream")});
    EXPECT_THROW(await(downloader().download(QStringLiteral("m2"))), FormatException);
    EXPECT_TRUE(waits_->empty());
    // A number counts as seconds, with the spaces around it ignored.
    EXPECT_EQ(AttachmentDownloader::_retryAfter(QStringLiteral(" 7 "), QDateTime::currentDateTimeUtc()),
              std::chrono::milliseconds(7000));
    EXPECT_EQ(AttachmentDownloader::_retryAfter(QStringLiteral("-1"), QDateTime::currentDateTimeUtc()), std::nullopt);
    // A date is measured against the time passed in: ten seconds past the hour less the full hour
    // gives 10000 ms.
    EXPECT_EQ(AttachmentDownloader::_retryAfter(QStringLiteral("Wed, 16 Dec 2026 10:00:10 GMT"),
                                                QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC)),
              std::chrono::milliseconds(10000));
    EXPECT_FALSE(AttachmentDownloader::_json(QByteArray(65537, ' ')));
    // The byte 0xff can't occur in UTF-8, so the text is refused although an empty object follows.
    EXPECT_FALSE(AttachmentDownloader::_json(QByteArray("\xff{}")));
}

TEST_F(AttachmentDownloaderTest, CancellingEndsAWaitBetweenAttempts) {
    scriptStorageDown(std::nullopt, 3);
    const std::shared_ptr<HttpClient> client = container().read(httpClientProvider);
    // These timers don't run out by themselves, so the download stays in its first wait until the
    // token is cancelled.
    auto timers = std::make_shared<test::ManualTimers>();
    const AttachmentDownloader loader(UserApi(client, QStringLiteral("u1")), timedAttachmentWait(timers));
    auto token = std::make_shared<CancelToken>();
    auto outcome = test::startTask(loader.download(QStringLiteral("m1"), token));
    // The pending delay shows that the first attempt has failed and the wait has begun. Cancelling
    // sooner could hit the request and not the wait.
    ASSERT_TRUE(test::spinUntil([&] { return timers->pendingDelays().size() == 1; }));
    token->cancel(QStringLiteral("left"));
    test::finish(outcome);
    try {
        std::rethrow_exception(outcome.error());
    } catch (const HttpClientException& cancelled) {
        EXPECT_EQ(cancelled.kind(), HttpFailureKind::cancel);
    } catch (...) {
        ADD_FAILURE() << "not a cancellation";
    }
    // The cancellation ends the download as a whole, so no second attempt follows the interrupted
    // wait.
    EXPECT_EQ(service().requests("GET", "/api/messages/attachments/m1").size(), 1);
}

TEST_F(CommunicationRepositoryTest, TheUnreadCountIsTheLargerOfTheTwoNeverTheSum) {
    for (const auto& [notifications, threads, expected] : std::vector<std::tuple<int, int, int>>{{3, 5, 5}, {0, 0, 0}, {7, 2, 7}}) {
        service().script({.path = "/api/notifications/unread-count", .times = 1, .envelope = Envelope{.data = Json{{"count", notifications}}}});
        // The count of unread threads comes from totalElements, not from the length of the page,
        // which is empty here. With 3 notifications and 5 threads the result is 5, where a sum
        // would give 8.
        service().script({.path = "/api/messages/threads?page=1&size=20&unreadOnly=true", .times = 1,
                          .envelope = Envelope{.data = Json{{"content", Json::array()}, {"totalElements", threads}}}});
        EXPECT_EQ(await(readNotificationUnread(repository())), expected);
    }
}

TEST_F(CommunicationRepositoryTest, AResetLoadReadsEveryUnreadPage) {
    // With 100 to a page, 250 unread notifications need three requests of 100, 100 and 50.
    Json notifications = Json::array();
    for (int i = 0; i < 250; ++i) {
        notifications.push_back(Json{{"notificationId", "n" + std::to_string(i)}, {"title", "t"}, {"createdAt", i},
                                     {"readAt", nullptr}, {"targetType", "SYSTEM_NOTICE"}});
    }
    service().setState(QStringLiteral("messages"), Json{{"u1",
                                                         {{"threads", Json::object()}, {"messages", Json::object()},
                                                          {"sent", Json::object()}, {"attachments", Json::object()},
                                                          {"notifications", notifications}, {"next", 1}}}});
    const InboxPageAnswers answers = await(readInboxPage(repository(), 0, true));
    // The page on show keeps its own size of 20, apart from the full list of unread ones.
    EXPECT_EQ(answers.notifications["content"].size(), 20u);
    EXPECT_EQ(answers.unreadNotifications.size(), 250u);
    QStringList unreadPages;
    for (const test::RecordedRequest& request : service().requests("GET", "/api/notifications")) {
        // The page on show is read from the same endpoint, so the requests are told apart by their
        // query.
        if (request.query.contains(QStringLiteral("unreadOnly=true"))) {
            unreadPages.append(request.query);
        }
    }
    // The exact list shows that the reading stops after page 2, with no fourth request for an
    // empty page.
    EXPECT_EQ(unreadPages, (QStringList{"page=0&size=100&unreadOnly=true", "page=1&size=100&unreadOnly=true",
                                        "page=2&size=100&unreadOnly=true"}));
}

TEST_F(CommunicationRepositoryTest, ANotificationIsReadAndMarkedThroughItsIdAsOneSegment) {
    const auto repo = repository();
    const Json page = await(repo->notifications(0, 20));
    EXPECT_EQ(service().requests("GET", "/api/notifications").last().query, QStringLiteral("page=0&size=20"));
    ASSERT_EQ(page["content"].size(), 1u);
    EXPECT_EQ(page["content"][0]["notificationId"], "welcome-u1");

    const Json unread = await(repo->notification(QStringLiteral("welcome-u1")));
    EXPECT_EQ(unread["notificationId"], "welcome-u1");
    EXPECT_TRUE(unread["readAt"].is_null());
    await(repo->markNotificationRead(QStringLiteral("welcome-u1")));
    EXPECT_EQ(service().requests("POST", "/api/notifications/welcome-u1/read").size(), 1);
    // Reading it again from the service shows that the mark was stored there.
    EXPECT_FALSE(await(repo->notification(QStringLiteral("welcome-u1")))["readAt"].is_null());

    const int before = int(service().requests().size());
    // In a URL path "." and ".." stand for directories and an empty segment names nothing, so none
    // of them can serve as an id. They raise a ValidationException before a request is built.
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_THROW(await(repo->notification(id)), ValidationException) << id.toStdString();
        EXPECT_THROW(await(repo->markNotificationRead(id)), ValidationException) << id.toStdString();
    }
    EXPECT_EQ(int(service().requests().size()), before) << "a refused id sends nothing";
}

TEST_F(CommunicationRepositoryTest, AMisreportedPageCountCannotReadForever) {
    // Claims 1000 pages and says that this is not the last one, as the answer below does too.
    service().script({.path = "/api/notifications?page=0&size=100&unreadOnly=true", .times = 1,
                      .envelope = Envelope{.data = Json{{"content", Json::array({Json{{"notificationId", "a"}}})},
                                                        {"totalPages", 1000}, {"last", false}}}});
    service().script({.path = "/api/notifications?page=1&size=100&unreadOnly=true", .times = 1,
                      .envelope = Envelope{.data = Json{{"content", Json::array()}, {"totalPages", 1000}, {"last", false}}}});
    EXPECT_EQ(await(readAllUnread(repository(), false)).size(), 1u);
    // The empty second page ends the reading whatever the totals say. Following totalPages would
    // have taken 1000 requests.
    EXPECT_EQ(service().requests("GET", "/api/notifications").size(), 2);
}

TEST_F(CommunicationRepositoryTest, VerificationRequestsAreJournaledAndReplayed) {
    const auto repo = repository();
    EXPECT_EQ(failureOf([&] { await(repo->requestVerification(QStringLiteral("no-at-sign"))); }).message(),
              QStringLiteral("请输入有效邮箱地址"));
    // The connection drops before a byte of the answer arrives, so the request remains undecided.
    service().script({.method = "POST", .path = "/api/users/me/business-email/verification", .times = 1, .dropAfterBytes = 0});
    EXPECT_ANY_THROW(await(repo->requestVerification(QStringLiteral("  a@b.co "))));
    const std::optional<Json> lost = await(repo->pending(kEmailVerificationKey));
    ASSERT_TRUE(lost);
    // A record without a challenge means that the outcome is not known yet, and this is what holds
    // back the requests below.
    EXPECT_FALSE(lost->contains("challenge"));
    EXPECT_EQ(failureOf([&] { await(repo->requestVerification(QStringLiteral("x@y.zz"))); }).message(),
              QStringLiteral("请先恢复原申请，或明确申请新地址的验证码"));
    // Asking explicitly for the new address changes the message but does not get past the open
    // request: its outcome has to be recovered first.
    EXPECT_EQ(failureOf([&] { await(repo->requestVerification(QStringLiteral("x@y.zz"), true)); }).message(),
              QStringLiteral("先恢复上一封验证码的申请结果"));
    const Json challenge = await(repo->recoverVerification());
    EXPECT_EQ(challenge["status"], "SENT");
    const auto posts = service().requests("POST", "/api/users/me/business-email/verification");
    ASSERT_EQ(posts.size(), 2);
    // The recovery sends the stored request again with the same body, so the service can match it
    // to the first.
    EXPECT_EQ(posts[0].json(), posts[1].json());
    // The address was entered with spaces around it and is trimmed before it is stored.
    EXPECT_EQ(posts[0].json()["email"], "a@b.co");
    // A second request for the same address answers the first challenge and sends no new code.
    EXPECT_EQ(await(repo->requestVerification(QStringLiteral("a@b.co")))["challengeId"], challenge["challengeId"]);
}

// A page that asked for a recovery and then went lets its repository go while
// the journal is read; the replay still runs and keeps its challenge.
TEST_F(CommunicationRepositoryTest, ARecoveryOutlivesTheRepositoryThatStartedIt) {
    service().script({.method = "POST", .path = "/api/users/me/business-email/verification", .times = 1, .dropAfterBytes = 0});
    EXPECT_ANY_THROW(await(repository()->requestVerification(QStringLiteral("a@b.co"))));
    // The temporary repository is destroyed at the end of this statement while the task may still
    // be waiting for the database, so the coroutine itself must keep alive what it uses.
    auto recovering = test::startTask(unheldRepository()->recoverVerification());
    test::finish(recovering);
    // Checked first because the value below is only there when the task ended without an error.
    ASSERT_FALSE(recovering.error());
    EXPECT_EQ((*recovering.value())["status"], "SENT");
    // Read through the container's repository, which shows that the challenge reached the database
    // and not just the caller.
    const std::optional<Json> kept = await(repository()->pending(kEmailVerificationKey));
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["challenge"], *recovering.value());
}

TEST_F(CommunicationRepositoryTest, ALostConfirmationIsRecoveredBeforeTheCodeIsSentAgain) {
    const auto repo = repository();
    await(repo->requestVerification(QStringLiteral("a@b.co")));
    EXPECT_EQ(failureOf([&] { await(repo->confirmVerification(QStringLiteral("12345"))); }).message(),
              QStringLiteral("请输入六位数字验证码"));
    // The code has six digits and passes the local check, so it is the service that refuses it
    // here.
    EXPECT_EQ(failureOf([&] { await(repo->confirmVerification(QStringLiteral("000000"))); }).statusCode(), 400);
    EXPECT_FALSE(await(repo->pending(kEmailVerificationKey))->value("confirmationUnknown", false)) << "a wrong code is a refusal";
    // A 503 leaves open whether the code was accepted, and the record is then marked with
    // confirmationUnknown.
    service().script({.method = "POST", .path = "/api/users/me/business-email/verification/confirm", .times = 1, .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy", .errorCode = "SERVICE_BUSY"}});
    EXPECT_ANY_THROW(await(repo->confirmVerification(QStringLiteral("123456"))));
    EXPECT_TRUE(await(repo->pending(kEmailVerificationKey))->value("confirmationUnknown", false));
    const int confirmsBefore = int(service().requests("POST", "/api/users/me/business-email/verification/confirm").size());
    // With that mark set, this call only recovers the state of the verification and then asks the
    // user to confirm again. The code itself is not sent, as the count of confirm requests shows.
    EXPECT_EQ(failureOf([&] { await(repo->confirmVerification(QStringLiteral("123456"))); }).message(),
              QStringLiteral("已读取验证状态，请核对后再次确认"));
    EXPECT_EQ(service().requests("POST", "/api/users/me/business-email/verification/confirm").size(), confirmsBefore)
        << "the recovery sends the verification request, not the code";
    // After the recovery the same code goes through, so the mark no longer stands in the way.
    const Json state = await(repo->confirmVerification(QStringLiteral("123456")));
    EXPECT_EQ(state["email"], "a@b.co");
    // The record outlives the confirmation and takes over the final status, unlike a send record,
    // which is removed on success.
    EXPECT_EQ(await(repo->pending(kEmailVerificationKey))->at("challenge")["status"], "VERIFIED");
}

TEST_F(CommunicationRepositoryTest, ALostChangeBlocksFurtherChangesUntilItIsSettled) {
    const auto repo = repository();
    await(repo->requestVerification(QStringLiteral("a@b.co")));
    Json state = await(repo->confirmVerification(QStringLiteral("123456")));
    // This state has an address but no version and is refused locally. The one at the end of the
    // test has a version, so it gets as far as the service.
    EXPECT_EQ(failureOf([&] { await(repo->changeEmail(Json{{"email", "a@b.co"}}, false, false)); }).message(),
              QStringLiteral("请先验证邮箱"));
    // The version is part of the query, so the script matches the unlink for exactly this state.
    service().script({.method = "DELETE", .path = QStringLiteral("/api/users/me/business-email?version=%1").arg(state["version"].get<int>()),
                      .times = 1, .dropAfterBytes = 0});
    EXPECT_ANY_THROW(await(repo->changeEmail(state, std::nullopt, true)));
    // Even a different change is refused while the result of the last one is unknown.
    EXPECT_EQ(failureOf([&] { await(repo->changeEmail(state, true, false)); }).message(),
              QStringLiteral("请先读取并核对上次修改结果"));
    // The unlink never reached the service: the record stays while the address is there.
    await(repo->recoverEmailChange());
    EXPECT_TRUE(await(repo->pending(kEmailChangeKey)));
    // Dropping the record settles the open change by hand and allows the next one.
    await(repo->forget(kEmailChangeKey));
    // The old state can be used again because the lost request changed nothing, so its version is
    // still current.
    state = await(repo->changeEmail(state, std::nullopt, true));
    EXPECT_TRUE(state["email"].is_null());
    EXPECT_FALSE(await(repo->pending(kEmailChangeKey)));
    // A stale version is a definite refusal: the record goes.
    EXPECT_EQ(failureOf([&] { await(repo->changeEmail(Json{{"version", 1}}, true, false)); }).statusCode(), 409);
    EXPECT_FALSE(await(repo->pending(kEmailChangeKey)));
}

}  // namespace
}  // namespace verdane
