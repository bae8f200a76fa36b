/*
 * Runs AccountDocumentStore against a real SQLite file in a temporary directory, checking what it
 * stores, returns, deletes and announces. The fixture builds one AppDatabase and a store for user
 * u1; further stores, for u2, for no user or for u1 again, share that database, so separation and
 * notification are tested between stores on the same table. Each task is awaited before the next
 * step unless a test is about a write still in flight. States the store cannot produce or show
 * itself are written and read as raw SQL on account_documents.
 */
#include "core/database/database_errors.h"
#include "core/error/data_format_exception.h"
#include "core/database/account_document_store.h"
#include "core/error/platform_errors.h"
#include "tests/support/async.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace verdane {
namespace {

using test::await;

const QString collection = QStringLiteral("practice_entries");

// The members depend on their order: the directory gives the database its path and the database is
// handed to the store. Destruction runs the other way, so the directory goes last.
class AccountDocumentStoreTest : public ::testing::Test {
protected:
    AccountDocumentStore storeFor(const QString& userId) { return AccountDocumentStore(database, userId); }
    // Reads the stored text itself, past the store's decoding. The filter names no collection, so
    // the id must be used in just one collection of u1; without a row the result is a null string.
    QString storedJson(const QString& documentId) {
        const auto row = await(database->selectOne(database->accountDocumentsTable(),
                                                   where("user_id = 'u1' AND document_id = ?", {documentId})));
        return row ? row->json : QString();
    }
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("verdane_app.db"))));
    AccountDocumentStore store{database, QStringLiteral("u1")};
};

TEST_F(AccountDocumentStoreTest, PutGetAndReplaceTheWholeDocument) {
    EXPECT_EQ(await(store.get(collection, "e1")), std::nullopt);
    const Json first = Json::parse(R"({"z":1,"a":{"b":[1,2.5,"中"]},"n":null})");
    await(store.put(collection, "e1", first));
    EXPECT_EQ(await(store.get(collection, "e1")), first);
    // The text keeps the keys as they were given, z before a; sorting them would put a first and
    // fail here.
    EXPECT_EQ(storedJson("e1"), R"({"z":1,"a":{"b":[1,2.5,"中"]},"n":null})");

    const qint64 firstStamp = await(database->selectOne(database->accountDocumentsTable(), {}))->updatedAtMs;
    await(store.put(collection, "e1", Json{{"only", true}}));
    EXPECT_EQ(await(store.get(collection, "e1")), (Json{{"only", true}}));
    // Not strictly greater, because both puts can fall within the same millisecond.
    EXPECT_GE(await(database->selectOne(database->accountDocumentsTable(), {}))->updatedAtMs, firstStamp);
    EXPECT_EQ(await(database->count(database->accountDocumentsTable())), 1);
}

TEST_F(AccountDocumentStoreTest, AccountsAndCollectionsNeverMix) {
    AccountDocumentStore other = storeFor("u2");
    await(store.put(collection, "e1", Json{{"owner", "u1"}}));
    // The same document id as above in a second collection, so the collection has to be part of
    // the key.
    await(store.put("practice_plans", "e1", Json{{"kind", "plan"}}));
    EXPECT_EQ(await(other.get(collection, "e1")), std::nullopt);
    EXPECT_TRUE(await(other.list(collection)).empty());
    await(other.remove(collection, "e1"));
    // The expected text equals u1's row exactly, so it is the user id alone that keeps this delete
    // from matching.
    EXPECT_FALSE(await(other.deleteIfUnchanged(collection, "e1", Json{{"owner", "u1"}})));
    // An empty replace clears a collection, here the empty one of u2; the next line shows that
    // u1's is untouched.
    await(other.replace(collection, {}));
    EXPECT_EQ(await(store.list(collection)), (std::vector<Json>{Json{{"owner", "u1"}}}));
    EXPECT_EQ(await(store.get("practice_plans", "e1")), (Json{{"kind", "plan"}}));

    await(store.remove(collection, "e1"));
    EXPECT_EQ(await(store.get(collection, "e1")), std::nullopt);
    EXPECT_EQ(await(store.get("practice_plans", "e1")), (Json{{"kind", "plan"}}));
}

TEST_F(AccountDocumentStoreTest, ReplaceMakesTheCollectionHoldExactlyTheGivenDocuments) {
    await(store.put(collection, "old", Json{{"v", 0}}));
    await(store.put(collection, "kept", Json{{"v", 0}}));
    // Covers the three fates at once: "old" is not given and goes, "kept" is overwritten, "new" is
    // added.
    await(store.replace(collection, {{"kept", Json{{"v", 1}}}, {"new", Json{{"v", 2}}}}));
    std::vector<Json> documents = await(store.list(collection));
    std::sort(documents.begin(), documents.end(), [](const Json& a, const Json& b) { return a["v"] < b["v"]; });
    EXPECT_EQ(documents, (std::vector<Json>{Json{{"v", 1}}, Json{{"v", 2}}}));
    // One replace gives its rows one shared time. The rows of the two earlier puts are gone or
    // overwritten, so a single distinct stamp is left.
    const auto stamps = await(database->customSelect("SELECT DISTINCT updated_at_ms FROM account_documents"));
    EXPECT_EQ(stamps.rows.size(), 1u);

    await(store.replace(collection, {}));
    EXPECT_TRUE(await(store.list(collection)).empty());
}

TEST_F(AccountDocumentStoreTest, WithoutAUserWritesAreRefusedAndReplaceRollsBack) {
    // Rows of the empty user id that only raw SQL could have left behind.
    await(database->customStatement(
        "INSERT INTO account_documents VALUES ('', 'practice_entries', 'e1', '{\"v\":1}', 1)"));
    AccountDocumentStore signedOut = storeFor(QString());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0) {
                await(signedOut.put(collection, "e2", Json{{"v", 2}}));
            } else {
                await(signedOut.replace(collection, {{"e2", Json{{"v", 2}}}}));
            }
            // FAIL returns from the test, so the replace is tried only after the put was refused.
            FAIL() << "a write without a user was stored";
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), "未登录");
        }
    }
    // The replace deleted the collection before refusing; the rollback brought it back.
    EXPECT_EQ(await(signedOut.list(collection)), (std::vector<Json>{Json{{"v", 1}}}));
}

TEST_F(AccountDocumentStoreTest, EveryWriteStoresTheCompactJsonTextAsUtf8) {
    // Multi-byte and four-byte characters, escapes, a control character and
    // bytes that are not UTF-8 (stored as U+FFFD), in a key and in values.
    Json document = Json::object();
    document["名"] = "护生 🙂";
    document["escapes"] = "quote \" backslash \\ line\n tab\t bell\x07 del\x7f";
    // The literal is split because b is a hex digit and would be read as part of \xff. The byte
    // 0xff never occurs in UTF-8, and 0xc3 begins a two-byte character that the end of the string
    // cuts off; each becomes EF BF BD.
    document["broken"] = std::string("a\xff" "b\xc3");
    document["n"] = Json::array({1, 2.5, -0.0, nullptr, true});
    const std::string expected = "{\"名\":\"护生 🙂\","
                                 "\"escapes\":\"quote \\\" backslash \\\\ line\\n tab\\t bell\\u0007 del\x7f\","
                                 "\"broken\":\"a\xef\xbf\xbd" "b\xef\xbf\xbd\","
                                 "\"n\":[1,2.5,-0.0,null,true]}";
    struct Case {
        const char* name;
        std::function<void(const QString& documentId)> write;
    };
    // Each case is another way into the table, and all of them must arrive at the same bytes.
    const Case cases[] = {
        {"put", [&](const QString& id) { await(store.put(collection, id, document)); }},
        {"put in a batch",
         [&](const QString& id) {
             await(store.transaction(
                 [id, document](AccountDocumentTransaction& batch) { batch.put(collection, id, document); }));
         }},
        {"replace", [&](const QString& id) { await(store.replace(collection, {{id, document}})); }},
        {"replace of changed documents",
         [&](const QString& id) {
             await(store.transaction([id, document](AccountDocumentTransaction& batch) {
                 batch.replaceChanged(collection, {{id, document}});
             }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.name);
        c.write(id);
        // The bytes are fetched as hex so that no text decoding on the way can hide a difference,
        // and typeof tells text from a blob.
        const SqlRows rows = await(database->customSelect(
            "SELECT hex(json), typeof(json) FROM account_documents WHERE document_id = ?", {id}));
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(std::get<QString>(rows.rows[0][0]),
                  QString::fromLatin1(QByteArray::fromStdString(expected).toHex().toUpper()));
        EXPECT_EQ(std::get<QString>(rows.rows[0][1]), "text");
        const std::optional<Json> read = await(store.get(collection, id));
        ASSERT_TRUE(read);
        // Compared with the expected text and not with the document, whose broken bytes come back
        // as U+FFFD.
        EXPECT_EQ(read->dump(), expected);
        // The text compared on a conditional delete is the same encoding.
        EXPECT_TRUE(await(store.deleteIfUnchanged(collection, id, document)));
        await(store.replace(collection, {}));
    }
}

TEST_F(AccountDocumentStoreTest, DeleteIfUnchangedComparesTheExactText) {
    const Json stored = Json::parse(R"({"attempts":1,"id":"r1"})");
    struct Case {
        const char* name;
        Json expected;
        bool deletes;
    };
    // The deleting case has to stay last, since the refused ones before it need the row in place.
    const Case cases[] = {
        {"same keys in another order", Json::parse(R"({"id":"r1","attempts":1})"), false},
        {"another value", Json::parse(R"({"attempts":2,"id":"r1"})"), false},
        {"integer written as a real", Json::parse(R"({"attempts":1.0,"id":"r1"})"), false},
        {"the document as read", stored, true},
    };
    await(store.put(collection, "r1", stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> current = await(store.get(collection, "r1"));
        ASSERT_TRUE(current);
        // The deleting case passes back what get returned, which shows that decoding and encoding
        // again reproduces the stored text.
        const Json& expected = c.deletes ? *current : c.expected;
        EXPECT_EQ(await(store.deleteIfUnchanged(collection, "r1", expected)), c.deletes);
        EXPECT_EQ(await(store.get(collection, "r1")).has_value(), !c.deletes);
    }
    EXPECT_FALSE(await(store.deleteIfUnchanged(collection, "r1", stored)));
}

TEST_F(AccountDocumentStoreTest, UnreadableDocumentsRaiseALocalDocumentError) {
    // The first and last are valid JSON, but not objects; the middle one does not parse. All three
    // must fail in the same way.
    const char* const stored[] = {"[1,2]", "{broken", "\"text\""};
    for (const char* json : stored) {
        SCOPED_TRACE(json);
        await(database->customStatement("INSERT OR REPLACE INTO account_documents VALUES ('u1', 'bad', 'd', ?, 1)",
                                        {QString::fromUtf8(json)}));
        // Operation 0 reads the document by its id, operation 1 through the listing of its
        // collection.
        for (int operation = 0; operation < 2; ++operation) {
            try {
                if (operation == 0) {
                    await(store.get("bad", "d"));
                } else {
                    await(store.list("bad"));
                }
                FAIL() << "an unreadable document was decoded";
            } catch (const DataFormatException& error) {
                EXPECT_EQ(error.operation(), DataOperation::localDocument);
                EXPECT_EQ(error.message(), "无法读取这条本机记录");
            }
        }
    }
}

// The list stops at the unreadable document; the next list reads from the start again.
TEST_F(AccountDocumentStoreTest, AListThatMetAnUnreadableDocumentLeavesTheNextListWhole) {
    await(store.put(collection, "first", Json{{"n", 1}}));
    await(database->customStatement("INSERT INTO account_documents VALUES ('u1', ?, 'broken', '{broken', 2)",
                                    {collection}));
    // Written after the broken row, so the failing list has already passed "first" when it stops
    // and never reaches "last".
    await(store.put(collection, "last", Json{{"n", 3}}));
    EXPECT_THROW(await(store.list(collection)), DataFormatException);
    // The removal goes by id and succeeds although the text cannot be decoded.
    await(store.remove(collection, "broken"));
    const std::vector<Json> listed = await(store.list(collection));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (Json{{"n", 1}}));
    EXPECT_EQ(listed[1], (Json{{"n", 3}}));
}

TEST_F(AccountDocumentStoreTest, EveryStoreHearsCommittedWrites) {
    AccountDocumentStore other = storeFor("u2");
    QSignalSpy mine(&store, &AccountDocumentStore::changed);
    QSignalSpy theirs(&other, &AccountDocumentStore::changed);
    // The signal is not filtered by user: a write of u2 reaches the store of u1 too. The read that
    // follows adds nothing to either count.
    await(other.put(collection, "e1", Json::object()));
    await(store.get(collection, "e1"));
    EXPECT_EQ(mine.count(), 1);
    EXPECT_EQ(theirs.count(), 1);
    // The last argument names the tables a raw statement writes to, and so what gets announced. A
    // write to another table must not raise this signal.
    await(database->customStatement("DELETE FROM image_cache", {}, {"image_cache"}));
    EXPECT_EQ(mine.count(), 1);
}

TEST_F(AccountDocumentStoreTest, AWatchHearsOnlyItsOwnersWritesToItsCollections) {
    AccountDocumentStore sameOwner = storeFor("u1");
    AccountDocumentStore otherOwner = storeFor("u2");
    QObject context;
    int heard = 0;
    store.watch({collection, "drafts"}, &context, [&heard] { ++heard; });

    struct Case {
        const char* what;
        std::function<void()> write;
        // A running total over all steps so far, not the count of this step.
        int heardAfter;
    };
    // The steps build on each other: the batch removes the e1 of the first put and creates the d1
    // that the two deletes then look for. Reordering them changes the totals.
    const std::vector<Case> cases = {
        {"a put by another store of the owner", [&] { await(sameOwner.put(collection, "e1", Json::object())); }, 1},
        {"a write to another collection", [&] { await(sameOwner.put("plans", "p1", Json::object())); }, 1},
        {"a write of another owner", [&] { await(otherOwner.put(collection, "e1", Json::object())); }, 1},
        {"a rolled-back batch",
         [&] {
             EXPECT_THROW(await(sameOwner.transaction([](AccountDocumentTransaction& batch) {
                              batch.put("drafts", "d1", Json::object());
                              throw StateError("a step failed");
                          })),
                          StateError);
         },
         1},
        {"one batch over two watched collections",
         [&] {
             // Two watched collections change in one commit, yet the callback runs once, taking
             // the total from 1 to 2.
             await(sameOwner.transaction([](AccountDocumentTransaction& batch) {
                 batch.put("drafts", "d1", Json::object());
                 batch.remove(collection, "e1");
             }));
         },
         2},
        {"a delete that found a changed text",
         [&] { EXPECT_FALSE(await(sameOwner.deleteIfUnchanged("drafts", "d1", Json{{"n", 1}}))); }, 2},
        {"a delete of the unchanged text",
         [&] { EXPECT_TRUE(await(sameOwner.deleteIfUnchanged("drafts", "d1", Json::object()))); }, 3},
        {"a replace", [&] { await(sameOwner.replace(collection, {{"e2", Json::object()}})); }, 4},
    };
    for (const Case& step : cases) {
        step.write();
        EXPECT_EQ(heard, step.heardAfter) << step.what;
    }
}

// A write that has started finishes on its own copies: the store that began it
// may be gone (its account's providers rebuilt) when the database answers, and
// every other store of the owner still hears the write.
TEST_F(AccountDocumentStoreTest, AWriteWhoseStoreIsGoneStillAnnouncesItsOwner) {
    await(store.put(collection, "e1", Json::object()));
    await(store.put(collection, "e2", Json::object()));
    QObject context;
    int heard = 0;
    store.watch({collection}, &context, [&heard] { ++heard; });
    struct Case {
        const char* what;
        std::function<QCoro::Task<>(AccountDocumentStore&)> write;
    };
    // Run in order, these empty the collection: e3 is added and removed, then e1 and e2 go. The
    // last check of the test relies on that.
    const std::vector<Case> cases = {
        {"put", [](AccountDocumentStore& s) { return s.put(collection, "e3", Json::object()); }},
        {"remove", [](AccountDocumentStore& s) { return s.remove(collection, "e3"); }},
        {"delete if unchanged",
         [](AccountDocumentStore& s) -> QCoro::Task<> {
             // Wraps the task with a bool result into one without, to fit the case type. QCoro
             // tasks start at once, so s is used here while the store still exists.
             auto deleting = s.deleteIfUnchanged(collection, "e1", Json::object());
             co_await std::move(deleting);
         }},
        {"batch",
         [](AccountDocumentStore& s) {
             return s.transaction([](AccountDocumentTransaction& batch) { batch.remove(collection, "e2"); });
         }},
    };
    for (const Case& c : cases) {
        const int before = heard;
        // The owner's text belongs to the gone store alone, and its memory is taken again.
        auto gone = std::make_unique<AccountDocumentStore>(database, QStringLiteral("u") + QString::number(1));
        auto writing = test::startTask(c.write(*gone));
        gone.reset();
        // These strings are two characters long like "u1", so they are likely to land in the
        // memory its owner text gave back. A write that still pointed there would then find an
        // x-text and announce the wrong owner.
        std::vector<QString> reuse;
        for (int i = 0; i < 64; ++i) {
            reuse.push_back(QStringLiteral("x") + QString::number(i % 10));
        }
        test::finish(writing);
        EXPECT_FALSE(writing.error()) << c.what;
        // Heard exactly once, through the fixture's store, which has the same owner and outlives
        // the one that wrote.
        EXPECT_EQ(heard, before + 1) << c.what;
    }
    EXPECT_TRUE(await(store.list(collection)).empty());
}

TEST_F(AccountDocumentStoreTest, ABatchRemovesADocumentOnlyWhileItsTextIsUnchanged) {
    await(store.put(collection, "e1", Json{{"a", 1}, {"b", 2}}));
    // What the function returns inside the batch becomes the result of the transaction.
    const bool reordered = await(store.transaction([](AccountDocumentTransaction& batch) {
        return batch.removeIfUnchanged(collection, "e1", Json{{"b", 2}, {"a", 1}});
    }));
    EXPECT_FALSE(reordered) << "the same values in another key order are another text";
    const bool same = await(store.transaction([](AccountDocumentTransaction& batch) {
        return batch.removeIfUnchanged(collection, "e1", Json{{"a", 1}, {"b", 2}});
    }));
    EXPECT_TRUE(same);
    EXPECT_EQ(await(store.get(collection, "e1")), std::nullopt);
}

}  // namespace
}  // namespace verdane
