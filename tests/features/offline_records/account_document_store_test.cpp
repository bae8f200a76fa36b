/*
 * Runs a per-account store of JSON documents against a database file in a temporary directory. The
 * tests write and read through the store, and turn to SQL or the table itself for rows the store
 * would not write and for columns it does not return. Stores for different user ids share one
 * database, so isolation and change signals are checked on the same table. Each result is awaited
 * before the next step, which fixes the order of the writes.
 */
#include "core/database/database_errors.h"
#include "core/error/data_format_exception.h"
#include "features/offline_records/infrastructure/account_document_store.h"
#include "tests/core/database/await_result.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace verdane {
namespace {

using test::awaitResult;

const QString collection = QStringLiteral("practice_entries");

class AccountDocumentStoreTest : public ::testing::Test {
protected:
    // The store emits signals, so it is a QObject and can be neither copied nor moved. This has to
    // stay a direct return of a temporary, which is built in the caller's variable.
    AccountDocumentStore storeFor(const QString& userId) { return AccountDocumentStore(database, userId); }
    // Reads the text column past the store's decoding, so a test can compare the exact characters.
    // The filter leaves out the collection, so the id must be unique among u1's documents. A
    // missing row gives a null string.
    QString storedJson(const QString& documentId) {
        const auto row = awaitResult(database->selectOne(database->accountDocumentsTable(),
                                                         where("user_id = 'u1' AND document_id = ?", {documentId})));
        return row ? row->json : QString();
    }
    // Members are destroyed in reverse order: the store goes first, then the fixture's hold on the
    // database, and the folder with the file last. Moving this below the database would also use
    // the path before it exists.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("verdane_app.db"))));
    AccountDocumentStore store{database, QStringLiteral("u1")};
};

TEST_F(AccountDocumentStoreTest, PutGetAndReplaceTheWholeDocument) {
    EXPECT_EQ(awaitResult(store.get(collection, "e1")), std::nullopt);
    const Json first = Json::parse(R"({"z":1,"a":{"b":[1,2.5,"中"]},"n":null})");
    awaitResult(store.put(collection, "e1", first));
    EXPECT_EQ(awaitResult(store.get(collection, "e1")), first);
    // The text is compact, keeps the keys in the order they were written (z, a, n) instead of
    // sorting them, and leaves the non-ASCII character unescaped.
    EXPECT_EQ(storedJson("e1"), R"({"z":1,"a":{"b":[1,2.5,"中"]},"n":null})");

    const qint64 firstStamp =
        awaitResult(database->selectOne(database->accountDocumentsTable(), {}))->updatedAtMs;
    // The new document shares no key with the first, so a merge would show up as leftover z, a or
    // n.
    awaitResult(store.put(collection, "e1", Json{{"only", true}}));
    EXPECT_EQ(awaitResult(store.get(collection, "e1")), (Json{{"only", true}}));
    // Not strictly greater, because both writes can fall within the same millisecond.
    EXPECT_GE(awaitResult(database->selectOne(database->accountDocumentsTable(), {}))->updatedAtMs, firstStamp);
    EXPECT_EQ(awaitResult(database->count(database->accountDocumentsTable())), 1);
}

TEST_F(AccountDocumentStoreTest, AccountsAndCollectionsNeverMix) {
    AccountDocumentStore other = storeFor("u2");
    awaitResult(store.put(collection, "e1", Json{{"owner", "u1"}}));
    awaitResult(store.put("practice_plans", "e1", Json{{"kind", "plan"}}));
    EXPECT_EQ(awaitResult(other.get(collection, "e1")), std::nullopt);
    EXPECT_TRUE(awaitResult(other.list(collection)).empty());
    // From here on u2 aims a remove, a conditional delete and an empty replace at the key that u1
    // owns; the list read afterwards shows that none of them reached u1's row.
    awaitResult(other.remove(collection, "e1"));
    // The expected document is exactly what u1 stored, so only the user id can make this miss.
    EXPECT_FALSE(awaitResult(other.deleteIfUnchanged(collection, "e1", Json{{"owner", "u1"}})));
    awaitResult(other.replace(collection, {}));
    EXPECT_EQ(awaitResult(store.list(collection)), (std::vector<Json>{Json{{"owner", "u1"}}}));
    EXPECT_EQ(awaitResult(store.get("practice_plans", "e1")), (Json{{"kind", "plan"}}));

    awaitResult(store.remove(collection, "e1"));
    EXPECT_EQ(awaitResult(store.get(collection, "e1")), std::nullopt);
    EXPECT_EQ(awaitResult(store.get("practice_plans", "e1")), (Json{{"kind", "plan"}}));
}

TEST_F(AccountDocumentStoreTest, ReplaceMakesTheCollectionHoldExactlyTheGivenDocuments) {
    awaitResult(store.put(collection, "old", Json{{"v", 0}}));
    awaitResult(store.put(collection, "kept", Json{{"v", 0}}));
    // Covers the three outcomes at once: "old" is absent from the list and goes, "kept" changes
    // from 0 to 1, and "new" is added.
    awaitResult(store.replace(collection, {{"kept", Json{{"v", 1}}}, {"new", Json{{"v", 2}}}}));
    std::vector<Json> documents = awaitResult(store.list(collection));
    // Sorted by value so that the comparison does not depend on the order in which the store lists
    // documents.
    std::sort(documents.begin(), documents.end(), [](const Json& a, const Json& b) { return a["v"] < b["v"]; });
    EXPECT_EQ(documents, (std::vector<Json>{Json{{"v", 1}}, Json{{"v", 2}}}));
    // One distinct stamp for two rows means that a replace gives the same time to every document
    // it writes.
    const auto stamps = awaitResult(database->customSelect("SELECT DISTINCT updated_at_ms FROM account_documents"));
    EXPECT_EQ(stamps.rows.size(), 1u);

    awaitResult(store.replace(collection, {}));
    EXPECT_TRUE(awaitResult(store.list(collection)).empty());
}

TEST_F(AccountDocumentStoreTest, WithoutAUserWritesAreRefusedAndReplaceRollsBack) {
    // Rows of the empty user id that only raw SQL could have left behind.
    awaitResult(database->customStatement(
        "INSERT INTO account_documents VALUES ('', 'practice_entries', 'e1', '{\"v\":1}', 1)"));
    AccountDocumentStore signedOut = storeFor(QString());
    // The first round tries a put, the second a replace; both must be refused with the same
    // message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0) {
                awaitResult(signedOut.put(collection, "e2", Json{{"v", 2}}));
            } else {
                awaitResult(signedOut.replace(collection, {{"e2", Json{{"v", 2}}}}));
            }
            // FAIL returns from the test without throwing, so the catch below cannot swallow it.
            FAIL() << "a write without a user was stored";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), "未登录");
        }
    }
    // The replace deleted the collection before refusing; the rollback brought it back.
    EXPECT_EQ(awaitResult(signedOut.list(collection)), (std::vector<Json>{Json{{"v", 1}}}));
}

TEST_F(AccountDocumentStoreTest, DeleteIfUnchangedComparesTheExactText) {
    const Json stored = Json::parse(R"({"attempts":1,"id":"r1"})");
    struct Case {
        const char* name;
        Json expected;
        bool deletes;
    };
    // The one case that deletes has to stay last, since the others need the row still in place. In
    // the third case 1 and 1.0 are equal as numbers but differ as text, so nothing is deleted.
    const Case cases[] = {
        {"same keys in another order", Json::parse(R"({"id":"r1","attempts":1})"), false},
        {"another value", Json::parse(R"({"attempts":2,"id":"r1"})"), false},
        {"integer written as a real", Json::parse(R"({"attempts":1.0,"id":"r1"})"), false},
        {"the document as read", stored, true},
    };
    awaitResult(store.put(collection, "r1", stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> current = awaitResult(store.get(collection, "r1"));
        ASSERT_TRUE(current);
        // The deleting case passes back what get returned, which also shows that a document read
        // and written out again gives the same text.
        const Json& expected = c.deletes ? *current : c.expected;
        EXPECT_EQ(awaitResult(store.deleteIfUnchanged(collection, "r1", expected)), c.deletes);
        EXPECT_EQ(awaitResult(store.get(collection, "r1")).has_value(), !c.deletes);
    }
    EXPECT_FALSE(awaitResult(store.deleteIfUnchanged(collection, "r1", stored)));
}

TEST_F(AccountDocumentStoreTest, UnreadableDocumentsRaiseALocalDocumentError) {
    // The first and last are valid JSON but not objects, and the middle one does not parse; all
    // three must end in the same error.
    const char* const stored[] = {"[1,2]", "{broken", "\"text\""};
    for (const char* json : stored) {
        SCOPED_TRACE(json);
        awaitResult(database->customStatement("INSERT OR REPLACE INTO account_documents VALUES ('u1', 'bad', 'd', ?, 1)",
                                              {QString::fromUtf8(json)}));
        // Operation 0 is get and 1 is list. A single unreadable document fails the whole list
        // instead of being left out of it.
        for (int operation = 0; operation < 2; ++operation) {
            try {
                if (operation == 0) {
                    awaitResult(store.get("bad", "d"));
                } else {
                    awaitResult(store.list("bad"));
                }
                FAIL() << "an unreadable document was decoded";
            } catch (const DataFormatException& error) {
                EXPECT_EQ(error.operation(), DataOperation::localDocument);
                EXPECT_EQ(error.message(), "无法读取这条本机记录");
            }
        }
    }
}

TEST_F(AccountDocumentStoreTest, EveryStoreHearsCommittedWrites) {
    AccountDocumentStore other = storeFor("u2");
    QSignalSpy mine(&store, &AccountDocumentStore::changed);
    QSignalSpy theirs(&other, &AccountDocumentStore::changed);
    // The write belongs to u2, yet u1's store must signal too: the signal tells of a change to the
    // table, not to one account's rows.
    awaitResult(other.put(collection, "e1", Json::object()));
    // A read must not signal, so both counts stay at 1.
    awaitResult(store.get(collection, "e1"));
    EXPECT_EQ(mine.count(), 1);
    EXPECT_EQ(theirs.count(), 1);
    // The last argument names the table the statement touches; a change to another table must
    // leave the count alone.
    awaitResult(database->customStatement("DELETE FROM image_cache", {}, {"image_cache"}));
    EXPECT_EQ(mine.count(), 1);
}

}  // namespace
}  // namespace verdane
