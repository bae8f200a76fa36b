/*
 * Checks how AppDatabase opens, creates, upgrades, shares and closes its SQLite file. Opening is
 * put off until the first statement, so most tests run a count to force it, and then close the
 * database and look at the file through RawFile, a separate connection. Several also prepare the
 * file that way, changing its version, tables or journal mode before the next opening. The second
 * fixture places the database in the documents folder under VERDANE_HOME.
 */
#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "core/database/database_provider.h"
#include "tests/core/database/raw_file.h"
#include "tests/support/async.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace verdane {
namespace {

using test::await;
using test::RawFile;

class DatabaseConnectionTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("verdane_app.db")); }
    // Each call makes a separate AppDatabase on the same path, so a test can open the file again
    // as a new start would.
    std::shared_ptr<AppDatabase> open() { return std::make_shared<AppDatabase>(DatabaseConnection::atPath(path())); }
    QTemporaryDir dir;
};

TEST_F(DatabaseConnectionTest, FirstStatementCreatesTheWholeSchema) {
    auto db = open();
    // Constructing the database touches no file; the count on the next line creates it.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(await(db->count(db->seedsTable())), 10);
    db->close();

    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 10);
    EXPECT_EQ(file.tables(), (QStringList{"users",
                                          "user_profiles",
                                          "balance_logs",
                                          "credits_logs",
                                          "seeds",
                                          "custom_seeds",
                                          "actions",
                                          "action_seeds",
                                          "action_custom_seeds",
                                          "action_balance",
                                          "commitments",
                                          "goals",
                                          "action_goals",
                                          "goal_seeds",
                                          "goal_custom_seeds",
                                          "goal_growth_logs",
                                          "goal_history",
                                          "image_cache",
                                          "action_llm_analyses",
                                          "action_llm_analyses_map",
                                          "offline_operations",
                                          "account_documents"}));
    EXPECT_EQ(file.indexes(), (QStringList{"idx_actions_user_timestamp", "idx_commitments_user_status_deadline",
                                           "idx_commitments_user_action", "idx_offline_operations_user_created"}));
    EXPECT_EQ(
        file.column("SELECT id || ' ' || name || ' ' || full_name || ' ' || negative_name FROM seeds ORDER BY id"),
        (QStringList{"1 护生 保护生命 杀生", "2 舍财 尊重他人财物 偷盗", "3 守礼 尊重他人的伴侣关系 邪淫",
                     "4 诚语 诚实言语 妄语", "5 和谐 和谐言语 两舌", "6 柔语 柔和言语 恶口", "7 慎言 有意义语言 绮语",
                     "8 随喜 随喜他人的成功 贪欲", "9 同情 同情他人的不幸 嗔恚", "10 正见 维持正确的世界观 邪见"}));
}

TEST_F(DatabaseConnectionTest, RepeatedCreationKeepsTheTenSeedsUnchanged) {
    // Two databases are made here, one to run the count and one just to name the table. Both
    // temporaries live until the await is done.
    await(open()->count(open()->seedsTable()));
    {
        RawFile file(path());
        // With version 0 the file looks new although its tables exist, so the creation runs again
        // over them.
        file.exec("UPDATE seeds SET name = 'changed' WHERE id = 4; PRAGMA user_version = 0;");
    }
    auto db = open();
    EXPECT_EQ(await(db->count(db->seedsTable())), 10);
    const auto seed = await(db->selectOne(db->seedsTable(), equals("id", qint64(4))));
    ASSERT_TRUE(seed);
    // The edited name survives and the count is still 10, so creation must not overwrite or
    // duplicate seeds that are present.
    EXPECT_EQ(seed->name, "changed");
    db->close();
    EXPECT_EQ(RawFile(path()).userVersion(), 10);
}

// A new file gets its schema under a rollback journal, then keeps the write-ahead
// log; a file an older client left in rollback mode moves to the log as well.
TEST_F(DatabaseConnectionTest, NewAndRollbackJournalFilesEndInTheWriteAheadLog) {
    auto created = open();
    EXPECT_EQ(await(created->count(created->seedsTable())), 10);
    created->close();
    EXPECT_EQ(RawFile(path()).value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    // Puts the file back into rollback mode, as the older client left it.
    RawFile(path()).exec("PRAGMA journal_mode = DELETE");
    auto reopened = open();
    EXPECT_EQ(await(reopened->count(reopened->seedsTable())), 10);
    reopened->close();
    EXPECT_EQ(RawFile(path()).value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
}

TEST_F(DatabaseConnectionTest, CurrentFileIsOpenedWithoutAnyAction) {
    await(open()->count(open()->seedsTable()));
    // Takes away a seed and an index but leaves the version at 10. If opening repeated the
    // creation, they would return and the counts below would be 10 and 4 instead of 9 and 3.
    RawFile(path()).exec("DELETE FROM seeds WHERE id = 10; DROP INDEX idx_commitments_user_action;");
    auto db = open();
    EXPECT_EQ(await(db->count(db->seedsTable())), 9);
    db->close();
    EXPECT_EQ(RawFile(path()).indexes().size(), 3);
}

// Earlier builds stamped a current file 11 when they added the queue's index: such a file
// opens with its rows, gets its stamp back and keeps (or regains) the index.
TEST_F(DatabaseConnectionTest, FileStampedByTheQueueIndexBuildOpensAsCurrent) {
    await(open()->count(open()->seedsTable()));
    // The missing index has to come back, but the deleted seed must not: 9 seeds show that the
    // file was not treated as new.
    RawFile(path()).exec("DROP INDEX idx_offline_operations_user_created; DELETE FROM seeds WHERE id = 10; "
                         "PRAGMA user_version = 11;");
    auto db = open();
    EXPECT_EQ(await(db->count(db->seedsTable())), 9);
    db->close();
    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 10);
    EXPECT_TRUE(file.indexes().contains("idx_offline_operations_user_created"));
}

TEST_F(DatabaseConnectionTest, NewerFileIsRefusedAndLeftUntouched) {
    QStringList schemaBefore;
    {
        RawFile file(path());
        // Uses a table name the schema also has, but with other columns, so any attempt to create
        // or migrate would show in the schema compared at the end.
        file.exec(
            "CREATE TABLE actions (action_id TEXT NOT NULL PRIMARY KEY, future_column TEXT); PRAGMA user_version = 12;");
        schemaBefore = file.schema();
    }
    auto db = open();
    // The second attempt shows that the refusal holds for later statements on the same database
    // too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            await(db->count(db->actionsTable()));
            FAIL() << "a file of version 12 was opened";
        } catch (const NewerSchemaException& error) {
            EXPECT_EQ(error.storedVersion(), 12);
            EXPECT_TRUE(error.message().contains("12"));
        }
    }
    db->close();
    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 12);
    EXPECT_EQ(file.schema(), schemaBefore);
}

TEST_F(DatabaseConnectionTest, StatementsIssuedBeforeTheOpeningRunAfterTheMigrationInOrder) {
    auto db = open();
    auto& documents = db->accountDocumentsTable();
    // Three statements in flight before the file exists: the write needs the
    // migrated schema, and the reads must see the statements issued before them.
    auto write = db->insert(documents, AccountDocumentsTableCompanion::insert("u1", "c", "d1", "{}", 1));
    auto counted = db->count(documents);
    auto seeds = db->count(db->seedsTable());
    EXPECT_EQ(await(std::move(write)), 1);
    EXPECT_EQ(await(std::move(counted)), 1);
    EXPECT_EQ(await(std::move(seeds)), 10);
}

// The records are the user's alone: the file SQLite makes, its log and shared
// memory, and a file an earlier version left readable to everyone.
TEST_F(DatabaseConnectionTest, TheFileAndItsSideFilesAreOwnerOnly) {
    // This mask would let a new file be readable by everyone, 0666 becoming 0644, so owner-only
    // modes cannot come from the environment. The umask belongs to the whole process and is put
    // back at the end.
    const mode_t previous = ::umask(022);
    // Drops the bits Qt reports for the current user, which would otherwise come on top of the
    // owner's and spoil the comparison.
    auto mode = [](const QString& file) { return QFile::permissions(file) & ~QFile::Permissions(0x0f00); };
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    auto db = open();
    await(db->count(db->seedsTable()));
    // Looked at before the close, because SQLite normally deletes the log and the shared memory
    // file when the last connection ends.
    for (const QString& file : {path(), path() + QStringLiteral("-wal"), path() + QStringLiteral("-shm")}) {
        EXPECT_EQ(mode(file), ownerOnly) << file.toStdString();
    }
    db->close();
    ASSERT_TRUE(QFile::setPermissions(path(), ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    auto reopened = open();
    // The mode is corrected on opening, and that needs a statement to happen.
    await(reopened->count(reopened->seedsTable()));
    EXPECT_EQ(mode(path()), ownerOnly);
    reopened->close();
    ::umask(previous);
}

TEST_F(DatabaseConnectionTest, StatementsRunOffTheCallingThread) {
    auto db = open();
    QThread* const caller = QThread::currentThread();
    // The function's result travels back through the task; the caller's thread pointer is only
    // compared.
    const bool onWorker = await(db->run([caller](DatabaseSession&) { return QThread::currentThread() != caller; }));
    EXPECT_TRUE(onWorker);
}

TEST_F(DatabaseConnectionTest, ClosingAnUnusedDatabaseCreatesNoFile) {
    open()->close();
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DatabaseConnectionTest, StatementsAfterCloseFail) {
    auto db = open();
    // Forces a real opening first, so that the close ends a live connection and not an unused one.
    await(db->count(db->seedsTable()));
    db->close();
    EXPECT_THROW(await(db->count(db->seedsTable())), StateError);
}

TEST_F(DatabaseConnectionTest, TransactionRollsBackEverythingOnError) {
    auto db = open();
    auto& documents = db->accountDocumentsTable();
    EXPECT_THROW(
        await(db->transaction([documents](DatabaseSession& s) {
            s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "a", "{}", 1));
            // The inner transaction ends normally, but its row still depends on the outer one and
            // disappears with it.
            s.transaction([&] { s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "b", "{}", 1)); });
            throw StateError(QStringLiteral("stop"));
        })),
        StateError);
    EXPECT_EQ(await(db->count(documents)), 0);

    // An inner failure caught inside the outer transaction undoes only the inner part.
    await(db->transaction([documents](DatabaseSession& s) {
        s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "a", "{}", 1));
        try {
            s.transaction([&] {
                s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "b", "{}", 1));
                s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "a", "{}", 1));  // key conflict
            });
        } catch (const SqliteException&) {
        }
    }));
    // Row "a" of the outer transaction remains; "b" was inserted without trouble but is undone
    // together with the conflicting insert after it.
    EXPECT_EQ(await(db->count(documents)), 1);
}

TEST_F(DatabaseConnectionTest, CommittedWritesAnnounceTheirTables) {
    auto db = open();
    QSignalSpy spy(db.get(), &AppDatabase::tablesUpdated);
    await(db->count(db->actionsTable()));
    // No row matches, and the table is announced all the same: the signal follows the statement,
    // not the number of rows changed. The count before it is a read and announces nothing.
    await(db->remove(db->imageCacheTable(), equals("image_name", "none")));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{"image_cache"});

    EXPECT_THROW(await(db->transaction([&](DatabaseSession& s) {
                     s.remove(db->actionsTable(), {});
                     throw StateError(QStringLiteral("stop"));
                 })),
                 StateError);
    // Gives an announcement that was merely queued the chance to arrive, so the unchanged count
    // means none was sent.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(DatabaseConnectionTest, DeletingAnActionLeavesDependentRowsInPlace) {
    auto db = open();
    await(db->insert(db->actionsTable(), ActionsTableCompanion::insert("a1", "t", ActionType::positive, "u")));
    // No goal with this id exists, and the insert is still accepted: links may point to rows that
    // are not stored here.
    await(db->insert(db->actionGoalsTable(), ActionGoalsTableCompanion{.actionId = "a1", .goalId = "not-cached"}));
    await(db->insert(db->actionSeedsTable(), ActionSeedsTableCompanion{.actionId = "a1", .seedId = qint64(3)}));
    auto commitment = CommitmentsTableCompanion::insert("c1", "content", "u");
    commitment.actionId = OptText("a1");
    await(db->insert(db->commitmentsTable(), commitment));

    // The delete neither cascades nor clears references: both link rows stay, and the commitment
    // keeps its action id "a1".
    EXPECT_EQ(await(db->remove(db->actionsTable(), equals("action_id", "a1"))), 1);
    EXPECT_EQ(await(db->count(db->actionGoalsTable())), 1);
    EXPECT_EQ(await(db->count(db->actionSeedsTable())), 1);
    const auto kept = await(db->selectOne(db->commitmentsTable(), equals("commitment_id", "c1")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->actionId, OptText("a1"));
}

// The tests here set VERDANE_HOME for the whole process, so the value found before each test is
// kept and written back after it.
class DocumentsFolderTest : public ::testing::Test {
protected:
    void SetUp() override { previous = qgetenv("VERDANE_HOME"); }
    void TearDown() override { qputenv("VERDANE_HOME", previous); }
    QByteArray previous;
    QTemporaryDir dir;
};

TEST_F(DocumentsFolderTest, MissingDocumentsFolderIsCreated) {
    // Neither "fresh" nor "home" exists yet, so more than one level of folders has to be created.
    const QString home = dir.filePath(QStringLiteral("fresh/home"));
    qputenv("VERDANE_HOME", home.toUtf8());
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::inDocuments());
    EXPECT_EQ(await(db->count(db->seedsTable())), 10);
    db->close();
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/documents/verdane_app.db")));
}

TEST_F(DocumentsFolderTest, UnavailableFolderFailsEveryStatementUntilTheNextStart) {
    const QString home = dir.filePath(QStringLiteral("home"));
    QFile blocker(home);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    qputenv("VERDANE_HOME", home.toUtf8());
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::inDocuments());
    QString first;
    try {
        await(db->count(db->seedsTable()));
        FAIL() << "opened without a documents folder";
    } catch (const DatabaseException& error) {
        first = error.message();
    }
    try {
        // A different table, but the same message as before: the failed opening is remembered by
        // this database and reported again.
        await(db->count(db->actionsTable()));
        FAIL() << "a later statement succeeded";
    } catch (const DatabaseException& error) {
        EXPECT_EQ(error.message(), first);
    }
    db->close();

    // With the obstacle gone, a new AppDatabase opens normally, which stands for the next start of
    // the program.
    ASSERT_TRUE(QFile::remove(home));
    auto next = std::make_shared<AppDatabase>(DatabaseConnection::inDocuments());
    EXPECT_EQ(await(next->count(next->seedsTable())), 10);
}

TEST_F(DocumentsFolderTest, ProviderGivesOneDatabaseAndClosesItOnDisposal) {
    qputenv("VERDANE_HOME", dir.path().toUtf8());
    auto container = std::make_unique<ProviderContainer>();
    auto db = container->read(databaseProvider);
    // Both reads must give the same object, so that all users of the provider share one
    // connection.
    EXPECT_EQ(container->read(databaseProvider).get(), db.get());
    EXPECT_EQ(await(db->count(db->seedsTable())), 10);
    container->dispose();
    // The test still holds a pointer to the database, so this failure comes from the close on
    // disposal and not from the object being destroyed.
    EXPECT_THROW(await(db->count(db->seedsTable())), StateError);
}

}  // namespace
}  // namespace verdane
