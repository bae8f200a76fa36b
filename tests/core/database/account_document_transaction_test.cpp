/*
 * Checks the batches of AccountDocumentStore, in which a function gets an
 * AccountDocumentTransaction and its reads and writes are committed together or not at all. It
 * also pins down the listing order and the two forms of replace, with and without a time bound
 * that protects newer local rows. Since the store stamps rows with the current time, tests that
 * depend on age set updated_at_ms afterwards by raw SQL. Most results are read back through ids(),
 * so order is checked along with content.
 */
#include "core/database/account_document_store.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "tests/support/async.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace verdane {
namespace account_document_transaction_test {
namespace {

using test::await;

class AccountDocumentTransactionTest : public ::testing::Test {
protected:
    // Takes the ids from the "id" field inside the documents, not from the row keys, so a test has
    // to store a document under the id it carries. The order is that of the store's list.
    QStringList ids(const QString& collection) {
        QStringList listed;
        for (const Json& document : await(store.list(collection))) {
            listed.push_back(QString::fromStdString(document["id"].get<std::string>()));
        }
        return listed;
    }
    // Puts id before revision. That order is part of the stored text, which the "reordered" case
    // below depends on.
    static Json doc(const char* id, int revision = 1) { return Json{{"id", id}, {"revision", revision}}; }

    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(DatabaseConnection::atPath(dir.filePath(QStringLiteral("verdane_app.db"))));
    AccountDocumentStore store{database, QStringLiteral("u1")};
};

TEST_F(AccountDocumentTransactionTest, ABatchLandsWholeOrNotAtAll) {
    await(store.put("plans", "kept", doc("kept")));
    // Created after the first put, so its count starts with the batches.
    QSignalSpy changed(&store, &AccountDocumentStore::changed);
    // All three steps go through before the throw, so there is something to undo in both
    // collections. The exception reaches the caller with its own type.
    EXPECT_THROW(await(store.transaction([](AccountDocumentTransaction& documents) {
                     documents.put("plans", "new", doc("new"));
                     documents.remove("plans", "kept");
                     documents.replace("occurrences", {{"o1", doc("o1")}});
                     throw std::runtime_error("a step failed");
                 })),
                 std::runtime_error);
    EXPECT_EQ(ids("plans"), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(ids("occurrences").isEmpty());
    EXPECT_EQ(changed.count(), 0);

    // The result is 12: two plans, "kept" and the "new" just put, plus 10 because "kept" is found.
    const int read = await(store.transaction([](AccountDocumentTransaction& documents) {
        documents.put("plans", "new", doc("new"));
        documents.replace("occurrences", {{"o1", doc("o1")}, {"o2", doc("o2")}});
        return int(documents.list("plans").size()) + (documents.get("plans", "kept").has_value() ? 10 : 0);
    }));
    EXPECT_EQ(read, 12) << "a batch reads its own writes";
    EXPECT_EQ(changed.count(), 1) << "one announcement after the commit";
    EXPECT_EQ(ids("occurrences"), (QStringList{QStringLiteral("o1"), QStringLiteral("o2")}));
    // Without a user even a batch that does nothing is refused.
    EXPECT_THROW(await(AccountDocumentStore(database, QString()).transaction([](AccountDocumentTransaction&) {})),
                 StateError);
}

TEST_F(AccountDocumentTransactionTest, DocumentsAreListedInTheOrderTheyWereFirstWritten) {
    await(store.put("journal", "z", doc("z")));
    await(store.put("journal", "a", doc("a")));
    await(store.put("journal", "m", doc("m")));
    // Rewriting "z" changes its content but not its place: it stays first, now with revision 2.
    await(store.put("journal", "z", doc("z", 2)));
    EXPECT_EQ(ids("journal"), (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("m")}));
    EXPECT_EQ(await(store.list("journal")).front()["revision"], 2);
}

TEST_F(AccountDocumentTransactionTest, AReplaceCanKeepWhatWasWrittenSinceADownloadBegan) {
    await(store.put("entries", "old", doc("old")));
    await(store.put("entries", "both", doc("both")));
    // One past the current time, so that the two puts above count as older than the download even
    // within the same millisecond.
    const qint64 began = QDateTime::currentMSecsSinceEpoch() + 1;
    // Written after the download began: one the download knows (older there), one it does not.
    await(database->customStatement("UPDATE account_documents SET updated_at_ms = ? WHERE document_id = 'both'",
                                    {began + 5}, {"account_documents"}));
    await(store.put("entries", "synced", doc("synced")));
    await(database->customStatement("UPDATE account_documents SET updated_at_ms = ? WHERE document_id = 'synced'",
                                    {began + 6}, {"account_documents"}));
    // Rows stamped after the bound survive. "both" is given but newer here, so its given version
    // is left out and its id returned; "synced" is not given, so it stays without being reported;
    // "old" is neither given nor newer and goes.
    const std::set<QString> keptOut = await(store.transaction([began](AccountDocumentTransaction& documents) {
        return documents.replace("entries", {{"both", doc("both", 0)}, {"fresh", doc("fresh")}}, began);
    }));
    EXPECT_EQ(keptOut, std::set<QString>{QStringLiteral("both")});
    EXPECT_EQ(ids("entries"), (QStringList{QStringLiteral("both"), QStringLiteral("synced"), QStringLiteral("fresh")}));
    EXPECT_EQ((*await(store.get("entries", "both")))["revision"], 1) << "the newer local copy stays";
    // Without the bound the collection is exactly the given documents.
    await(store.replace("entries", {{"fresh", doc("fresh")}}));
    EXPECT_EQ(ids("entries"), QStringList{QStringLiteral("fresh")});
}

TEST_F(AccountDocumentTransactionTest, AReplaceOfChangedDocumentsRewritesOnlyWhatChanged) {
    for (const char* id : {"same", "edited", "dropped", "reordered", "recent", "recentGiven"}) {
        await(store.put("entries", id, doc(id)));
    }
    const qint64 old = 1000;
    const qint64 began = QDateTime::currentMSecsSinceEpoch() + 1;
    // A minute ahead, so that rows rewritten during the test still get a smaller stamp than the
    // protected ones.
    const qint64 later = began + 60'000;
    // Gives every row an old stamp that no new write could produce, so a row still holding 1000
    // afterwards was not written again.
    await(database->customStatement("UPDATE account_documents SET updated_at_ms = ?", {old}, {"account_documents"}));
    await(database->customStatement(
        "UPDATE account_documents SET updated_at_ms = ? WHERE document_id IN ('recent', 'recentGiven')", {later},
        {"account_documents"}));
    QSignalSpy changed(&store, &AccountDocumentStore::changed);
    // "dropped" and "recent" are missing here on purpose: the first must be deleted, the second
    // survives through its later stamp.
    const std::map<QString, Json> given{{"same", doc("same")},
                                        {"edited", doc("edited", 2)},
                                        {"reordered", Json{{"revision", 1}, {"id", "reordered"}}},
                                        {"recentGiven", doc("recentGiven", 9)},
                                        {"fresh", doc("fresh")}};
    const std::set<QString> keptOut = await(store.transaction(
        [&given, began](AccountDocumentTransaction& documents) { return documents.replaceChanged("entries", given, began); }));
    EXPECT_EQ(keptOut, std::set<QString>{QStringLiteral("recentGiven")});
    EXPECT_EQ(changed.count(), 1);

    std::map<QString, std::pair<QString, qint64>> stored;
    for (const auto& row : await(database->select(database->accountDocumentsTable()))) {
        stored[row.documentId] = {row.json, row.updatedAtMs};
    }
    struct Expected {
        const char* id;
        Json document;
        std::optional<qint64> untouchedStamp;  // none: written again by this replace
    };
    const std::vector<Expected> expected{
        {"same", doc("same"), old},
        {"edited", doc("edited", 2), std::nullopt},
        {"reordered", Json{{"revision", 1}, {"id", "reordered"}}, std::nullopt},  // same values, another text
        {"recent", doc("recent"), later},
        {"recentGiven", doc("recentGiven"), later},  // the newer local copy stays
        {"fresh", doc("fresh"), std::nullopt},
    };
    EXPECT_EQ(stored.size(), expected.size()) << "the dropped document is gone";
    for (const Expected& row : expected) {
        SCOPED_TRACE(row.id);
        ASSERT_TRUE(stored.contains(row.id));
        // Compares the stored text, so the key order counts as well as the values.
        EXPECT_EQ(stored[row.id].first, json::dump(row.document));
        if (row.untouchedStamp) {
            EXPECT_EQ(stored[row.id].second, *row.untouchedStamp);
        } else {
            // began - 1 is the clock reading taken before the replace, the earliest time a
            // rewritten row can carry.
            EXPECT_GE(stored[row.id].second, began - 1);
            EXPECT_LT(stored[row.id].second, later);
        }
    }
    EXPECT_EQ(ids("entries"), (QStringList{QStringLiteral("same"), QStringLiteral("edited"),
                                           QStringLiteral("reordered"), QStringLiteral("recent"),
                                           QStringLiteral("recentGiven"), QStringLiteral("fresh")}))
        << "untouched and rewritten documents keep their place";

    // Without the bound the collection is exactly the given documents, as with replace.
    await(store.transaction([](AccountDocumentTransaction& documents) {
        // Both given documents already have rows: "same" is unchanged, "fresh" goes from revision
        // 1 to 3, and the other four are deleted.
        documents.replaceChanged("entries", {{"same", doc("same")}, {"fresh", doc("fresh", 3)}});
    }));
    EXPECT_EQ(ids("entries"), (QStringList{QStringLiteral("same"), QStringLiteral("fresh")}));
    EXPECT_EQ((*await(store.get("entries", "fresh")))["revision"], 3);
    EXPECT_THROW(await(AccountDocumentStore(database, QString()).transaction([](AccountDocumentTransaction& documents) {
                     documents.replaceChanged("entries", {});
                 })),
                 StateError);
}

TEST_F(AccountDocumentTransactionTest, KnownDocumentsAreListedInTheirPlaceWithoutBeingDecoded) {
    for (const char* id : {"z", "a", "m"}) {
        await(store.put("journal", id, doc(id)));
    }
    // The stored text of "a" cannot be decoded: a listing that reads it fails.
    await(database->customStatement("UPDATE account_documents SET json = 'not json' WHERE document_id = 'a'", {},
                                    {"account_documents"}));
    const auto [listed, left] = await(store.transaction([](AccountDocumentTransaction& documents) {
        // Revision 7 differs from anything stored, so finding it in the listing proves that it
        // came from this map.
        std::map<QString, Json> known{{"a", doc("a", 7)}, {"elsewhere", doc("elsewhere")}};
        // Takes the documents it uses out of the map, which is why the size is read afterwards: of
        // the two entries only "elsewhere" remains.
        std::vector<Json> all = documents.listKnown("journal", known);
        return std::pair(std::move(all), known.size());
    }));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], doc("z"));
    EXPECT_EQ(listed[1], doc("a", 7)) << "handed over, in the place of its row";
    EXPECT_EQ(listed[2], doc("m"));
    EXPECT_EQ(left, 1u) << "a known document without a row is neither listed nor taken";
    // The plain list decodes the row of "a" and fails, which confirms that its text really is
    // unreadable.
    EXPECT_THROW(await(store.list("journal")), DataFormatException);
}

}  // namespace
}  // namespace account_document_transaction_test
}  // namespace verdane
