/*
 * Checks a journal of requests kept as JSON documents of one account. A record is created by
 * begin, counted up by attempted, and then either removed by complete or marked by rejected. These
 * steps take the record the step before returned, because the stored copy is compared with it
 * before removal. Separate from the records, a lock per key keeps two callers from working on the
 * same request at once.
 */
#include "core/error/data_format_exception.h"
#include "core/network/api/user_api_exception.h"
#include "core/network/api/pending_operation_store.h"
#include "tests/features/offline_records/offline_queue_fixture.h"

#include <cmath>

namespace verdane {
namespace {

using test::await;

const QString kCollection = QStringLiteral("inspirations.operations.v149");

class PendingOperationStoreTest : public test::OfflineQueueFixture {
protected:
    // The same document store serves the journal and the tests' direct reads and writes, so a test
    // can look at or damage what the journal stored. It is declared before `store`, whose
    // initializer uses it.
    std::shared_ptr<AccountDocumentStore> documents = std::make_shared<AccountDocumentStore>(database, "u1");
    PendingOperationStore store{documents, kCollection};

    // Runs a read that is expected to fail and returns the message of its error. An empty result
    // means the read did not throw, so comparing with the expected text then fails.
    QString dataFormatMessage(QCoro::Task<std::optional<Json>> task) {
        try {
            await(std::move(task));
        } catch (const DataFormatException& error) {
            EXPECT_EQ(error.operation(), DataOperation::pendingRecord);
            return error.message();
        }
        return {};
    }
};

// User, collection and key together identify a lock: stores for another collection or another user
// can take "k" while the first store still holds it.
TEST_F(PendingOperationStoreTest, ALockIsHeldByOneCallerAtATimePerUserCollectionAndKey) {
    PendingOperationStore::Release release = store.acquire("k");
    try {
        store.acquire("k");
        ADD_FAILURE() << "second acquire succeeded";
    } catch (const UserApiException& error) {
        // The refusal carries no error code and is not marked as a network failure, so a caller
        // can tell it from an answer of the service.
        EXPECT_EQ(error.message(), QStringLiteral("上次操作正在处理中，请稍候"));
        EXPECT_FALSE(error.errorCode());
        EXPECT_FALSE(error.networkUnavailable());
    }
    PendingOperationStore otherCollection(documents, "course_service_pending");
    PendingOperationStore otherUser(std::make_shared<AccountDocumentStore>(database, "u2"), kCollection);
    const auto releaseCollection = otherCollection.acquire("k");
    const auto releaseUser = otherUser.acquire("k");
    release();
    // The second pair of parentheses calls the returned release at once; acquiring would throw
    // here if release() above had not freed the key.
    store.acquire("k")();
    releaseCollection();
    releaseUser();
}

TEST_F(PendingOperationStoreTest, ExclusiveFreesTheLockWhenTheActionFails) {
    // The co_return after the throw is never reached but makes the lambda a coroutine. Without it
    // the lambda would be a plain function that throws when called instead of when its task is
    // awaited.
    const std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
        throw StateError("send failed");
        co_return 0;
    };
    EXPECT_THROW(await(store.exclusive<int>("k", failing)), StateError);
    const std::function<QCoro::Task<int>()> answering = []() -> QCoro::Task<int> { co_return 7; };
    EXPECT_EQ(await(store.exclusive<int>("k", answering)), 7);
    // Taking the lock once more shows that a successful action frees it too.
    store.acquire("k")();
}

TEST_F(PendingOperationStoreTest, BeginWritesTheRecordInItsFieldOrderOnce) {
    const Json plain = await(store.begin("k1", "UPDATE", Json{{"text", "hi"}}));
    std::vector<std::string> keys;
    for (const auto& [key, value] : plain.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "key", "kind", "requestId", "body", "attempts", "rejected",
                                              "createdAt"}));
    EXPECT_EQ(plain["requestId"].get<std::string>().size(), 36u);
    // The optional version sits between body and attempts: schema, key, kind, requestId and body
    // take positions 0 to 4, so advancing by 5 must land on it.
    const Json versioned = await(store.begin("k2", "UPDATE", Json::object(), Json(3)));
    auto it = versioned.begin();
    std::advance(it, 5);
    EXPECT_EQ(it.key(), "version");

    try {
        // A key with an unfinished record cannot be begun again, even with another body. The error
        // data points to recovery, and the read below shows that the first record, with text "hi",
        // was not overwritten.
        await(store.begin("k1", "UPDATE", Json{{"text", "other"}}));
        ADD_FAILURE() << "began twice";
    } catch (const UserApiException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("请先恢复上次操作结果"));
        EXPECT_EQ(error.data(), (Json{{"recovery", "RECOVER_ORIGINAL"}, {"fieldErrors", Json::array()}}));
    }
    EXPECT_EQ(await(store.get("k1")), plain);
}

// Each body goes through begin, attempted and a direct read of the document, and must give the
// same text at all three points. NaN and infinity have no JSON form and come back as null.
TEST_F(PendingOperationStoreTest, ARecordIsGivenBackAsItsStoredTextReadsBack) {
    struct Case {
        const char* name;
        Json body;
        std::string text;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would change its last digit.
    const std::vector<Case> cases{
        {"integers of either sign", Json{{"n", 7}, {"m", -7}, {"big", 9007199254740993LL}},
         R"({"n":7,"m":-7,"big":9007199254740993})"},
        {"reals stay reals", Json{{"two", 2.0}, {"zero", -0.0}, {"tenth", 0.1}, {"huge", 1e300}},
         R"({"two":2.0,"zero":-0.0,"tenth":0.1,"huge":1e+300})"},
        {"a real without text is null", Json{{"nan", std::nan("")}, {"list", {1.5, HUGE_VAL}}},
         R"({"nan":null,"list":[1.5,null]})"},
        {"members keep their order", Json{{"z", Json{{"b", 1}, {"a", Json::array({"x", true, nullptr})}}}, {"a", ""}},
         R"({"z":{"b":1,"a":["x",true,null]},"a":""})"},
        {"text of every script", Json{{"t", "灵感 🙂 \"quoted\"\n"}}, R"({"t":"灵感 🙂 \"quoted\"\n"})"},
        {"a body of 2 MiB", Json{{"file", std::string(2 << 20, 'a')}},
         R"({"file":")" + std::string(2 << 20, 'a') + R"("})"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("r%1").arg(++number);
        const Json begun = await(store.begin(key, "IMPORT", c.body));
        // Texts are compared instead of values because 2 and 2.0, or 0.0 and -0.0, are equal as
        // numbers though they are written differently.
        EXPECT_EQ(begun["body"].dump(), c.text);
        const Json counted = await(store.attempted(key, begun));
        EXPECT_EQ(counted["attempts"], 1);
        EXPECT_EQ(counted["body"].dump(), c.text);
        const std::optional<Json> stored = await(documents->get(kCollection, key));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->dump(), counted.dump());
        await(store.complete(key, counted));
    }
}

// `begun` still has the attempt count from before the send, so it no longer equals the stored
// record and complete refuses it. The record stays until complete gets `sent`, the latest copy.
TEST_F(PendingOperationStoreTest, CompleteRemovesOnlyTheRecordAsLastStored) {
    const Json begun = await(store.begin("k", "SAVE", Json::object()));
    const Json sent = await(store.attempted("k", begun));
    EXPECT_EQ(sent["attempts"], 1);
    try {
        await(store.complete("k", begun));
        ADD_FAILURE() << "completed a changed record";
    } catch (const DataFormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("本机原请求已变化，请重新核对状态"));
    }
    EXPECT_EQ(await(store.get("k")), sent);
    await(store.complete("k", sent));
    EXPECT_EQ(await(store.get("k")), std::nullopt);
}

TEST_F(PendingOperationStoreTest, CompletingInsideABatchLeavesWithTheDocumentsItStoodFor) {
    const Json begun = await(store.begin("k", "SAVE", Json::object()));
    const Json sent = await(store.attempted("k", begun));
    const PendingOperationStore journal = store;
    // The put comes before completeIn on purpose: the stale `begun` makes completeIn throw, and r1
    // must then vanish with the rest of the transaction.
    EXPECT_THROW(await(documents->transaction([journal, begun](AccountDocumentTransaction& batch) {
                     batch.put("inspirations.records", "r1", Json{{"id", "r1"}});
                     journal.completeIn(batch, "k", begun);
                 })),
                 DataFormatException);
    EXPECT_EQ(await(store.get("k")), sent) << "a changed record stays";
    EXPECT_EQ(await(documents->get("inspirations.records", "r1")), std::nullopt) << "and the batch rolled back";

    const bool read = await(documents->transaction([journal, sent](AccountDocumentTransaction& batch) {
        // The record is read inside the batch before completeIn removes it, and the result leaves
        // through the transaction's return value.
        const bool found = journal.getIn(batch, "k") == sent;
        batch.put("inspirations.records", "r1", Json{{"id", "r1"}});
        journal.completeIn(batch, "k", sent);
        return found;
    }));
    EXPECT_TRUE(read);
    EXPECT_EQ(await(store.get("k")), std::nullopt);
    EXPECT_TRUE(await(documents->get("inspirations.records", "r1")).has_value());
}

// Two attempts come before the refusal. Marking the record as rejected keeps the count at 2 and
// appends errorCode as the last field.
TEST_F(PendingOperationStoreTest, ARefusalOnALaterAttemptIsKeptRejectedWithItsCode) {
    Json record = await(store.begin("k", "SAVE", Json::object()));
    record = await(store.attempted("k", record));
    record = await(store.attempted("k", record));
    await(store.rejected(
        "k", record,
        UserApiException("refused",
                         UserApiExceptionFields{.errorCode = QStringLiteral("INSPIRATION_GONE"), .statusCode = 404})));
    const Json stored = *await(store.get("k"));
    EXPECT_EQ(stored["rejected"], true);
    EXPECT_EQ(stored["attempts"], 2);
    EXPECT_EQ(stored["errorCode"], "INSPIRATION_GONE");
    EXPECT_EQ(std::prev(stored.end()).key(), "errorCode");
}

TEST_F(PendingOperationStoreTest, InvalidStoredRecordsAreRefusedAndLeftInPlace) {
    const Json valid = await(store.begin("k", "SAVE", Json::object()));
    struct Case {
        const char* name;
        const char* field;
        Json value;
    };
    const std::vector<Case> cases{{"schema 2", "schema", 2},
                                  {"empty request id", "requestId", ""},
                                  {"negative attempts", "attempts", -1},
                                  {"key of another document", "key", "other"},
                                  {"body not an object", "body", Json::array()}};
    // Each round starts from the valid record and spoils one field, writing past the journal
    // straight into the collection. Reading must fail without deleting or repairing the document,
    // and list() fails as a whole instead of leaving the record out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json broken = valid;
        broken[c.field] = c.value;
        await(documents->put(kCollection, "k", broken));
        EXPECT_EQ(dataFormatMessage(store.get("k")), QStringLiteral("本机原请求无法读取，数据已保留，请联系技术支持"));
        EXPECT_THROW(await(store.list()), DataFormatException);
        EXPECT_EQ(await(documents->get(kCollection, "k")), broken);
    }
}

}  // namespace
}  // namespace verdane
