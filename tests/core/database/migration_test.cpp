/*
 * Writes database files as older schema versions left them, upgrades them and compares the result
 * with the current schema, version 10. Old files are written and inspected through RawFile, while
 * the upgrade itself runs either by opening an AppDatabase or by calling
 * MigrationStrategy::onUpgrade for a chosen range of versions. The tests cover a full upgrade from
 * version 1, a stop after each step, a step that fails, files of versions 8 and 9 whose columns
 * stand in another order, and a version 10 file lacking an index. They all work on one path, so
 * each handle is closed before the next one opens the file.
 */
#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "core/database/migration_strategy.h"
#include "tests/core/database/raw_file.h"
#include "tests/support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;
using test::RawFile;

// The schema as the first released client wrote it, with cached rows.
const char* const version1Schema = R"(
CREATE TABLE users (user_id TEXT NOT NULL PRIMARY KEY, phone_number TEXT NOT NULL UNIQUE, password TEXT NOT NULL,
  username TEXT, vip_level INTEGER NOT NULL DEFAULT 0, balance REAL NOT NULL DEFAULT 0.0, avatar_url TEXT,
  refresh_token TEXT, last_sync_time INTEGER, created_at INTEGER NOT NULL);
CREATE TABLE user_profiles (user_id TEXT NOT NULL PRIMARY KEY, email TEXT, inviter_id TEXT, bio TEXT, birth_date INTEGER,
  gender INTEGER, location TEXT, occupation TEXT, preferences TEXT, privacy_settings TEXT, created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE balance_logs (log_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, user_id TEXT NOT NULL, change_type INTEGER NOT NULL,
  amount REAL NOT NULL, balance_before REAL NOT NULL, balance_after REAL NOT NULL, description TEXT, created_at INTEGER NOT NULL);
CREATE TABLE seeds (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL, full_name TEXT NOT NULL, negative_name TEXT);
CREATE TABLE custom_seeds (seed_id TEXT NOT NULL PRIMARY KEY, user_id TEXT NOT NULL, positive_name TEXT NOT NULL,
  negative_name TEXT, created_at INTEGER NOT NULL);
CREATE TABLE actions (action_id TEXT NOT NULL PRIMARY KEY, content TEXT, timestamp INTEGER NOT NULL, type INTEGER NOT NULL,
  user_id TEXT NOT NULL, commitment_count INTEGER NOT NULL DEFAULT 0);
CREATE TABLE action_seeds (action_id TEXT NOT NULL, seed_id INTEGER NOT NULL, PRIMARY KEY (action_id, seed_id));
CREATE TABLE action_custom_seeds (action_id TEXT NOT NULL, custom_seed_id TEXT NOT NULL, PRIMARY KEY (action_id, custom_seed_id));
CREATE TABLE action_balance (negative_action_id TEXT NOT NULL, positive_action_id TEXT NOT NULL,
  PRIMARY KEY (negative_action_id, positive_action_id));
CREATE TABLE commitments (commitment_id TEXT NOT NULL PRIMARY KEY, action_id TEXT, content TEXT NOT NULL,
  timestamp INTEGER NOT NULL, deadline INTEGER, time_frame INTEGER, status INTEGER NOT NULL DEFAULT 0, completed_at INTEGER,
  user_id TEXT NOT NULL);
CREATE TABLE goals (goal_id TEXT NOT NULL PRIMARY KEY, title TEXT NOT NULL, description TEXT, deadline INTEGER,
  created_at INTEGER NOT NULL, status INTEGER NOT NULL DEFAULT 0, last_updated INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0, user_id TEXT NOT NULL, growth_value INTEGER NOT NULL DEFAULT 0);
CREATE TABLE action_goals (action_id TEXT NOT NULL, goal_id TEXT NOT NULL, PRIMARY KEY (action_id, goal_id));
CREATE TABLE goal_seeds (goal_id TEXT NOT NULL, seed_id INTEGER NOT NULL, PRIMARY KEY (goal_id, seed_id));
CREATE TABLE goal_custom_seeds (goal_id TEXT NOT NULL, custom_seed_id TEXT NOT NULL, PRIMARY KEY (goal_id, custom_seed_id));
CREATE TABLE goal_growth_logs (log_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, goal_id TEXT NOT NULL, action_id TEXT,
  change_amount INTEGER NOT NULL, recorded_at INTEGER NOT NULL);
CREATE TABLE goal_history (history_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, goal_id TEXT NOT NULL, title TEXT NOT NULL,
  description TEXT, deadline INTEGER, status INTEGER NOT NULL, growth_value INTEGER NOT NULL DEFAULT 0,
  modified_at INTEGER NOT NULL);
CREATE TABLE invitation_codes (code TEXT NOT NULL PRIMARY KEY, user_id TEXT NOT NULL);
INSERT INTO users VALUES ('u1', '100', 'secret', NULL, 0, 0.0, 'avatar.png', NULL, NULL, 1700000000);
INSERT INTO user_profiles (user_id, created_at, updated_at) VALUES ('u1', 1700000000, 1700000000);
INSERT INTO actions VALUES ('a-empty', '', 1700000000, 0, 'u1', 0), ('a-null', NULL, 1700000001, 1, 'u1', 0),
  ('a-walk', 'walk', 1700000002, 2, 'u1', 0);
INSERT INTO commitments VALUES ('c1', 'a-walk', 'call', 1700000000, NULL, NULL, 0, NULL, 'u1');
INSERT INTO invitation_codes VALUES ('X', 'u1');
PRAGMA user_version = 1;
)";

// actions and commitments as versions 6 to 8 defined them.
const char* const version8Actions = R"(
CREATE TABLE actions (action_id TEXT NOT NULL, title TEXT NOT NULL, description TEXT,
  timestamp INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), type INTEGER NOT NULL,
  action_rank INTEGER, user_id TEXT NOT NULL, commitment_count INTEGER NOT NULL DEFAULT 0, image_names TEXT,
  plugin_name TEXT, plugin_content TEXT, seed_partner TEXT, PRIMARY KEY (action_id));
)";
// Has to run after version8Actions, because its indexes and its first INSERT need the actions
// table. The two commitments differ on purpose: c-open has neither a deadline nor a completion
// time, while c-done has both, so the conversion to milliseconds is seen with NULL and with real
// values.
const char* const version8Commitments = R"(
CREATE TABLE commitments (commitment_id TEXT NOT NULL, action_id TEXT, content TEXT NOT NULL, timestamp INTEGER NOT NULL,
  deadline INTEGER, time_frame INTEGER, status INTEGER NOT NULL DEFAULT 0, completed_at INTEGER, user_id TEXT NOT NULL,
  PRIMARY KEY (commitment_id));
CREATE INDEX idx_actions_user_timestamp ON actions(user_id, timestamp DESC);
CREATE INDEX idx_commitments_user_status_deadline ON commitments(user_id, status, deadline);
CREATE INDEX idx_commitments_user_action ON commitments(user_id, action_id);
INSERT INTO actions (action_id, title, timestamp, type, user_id) VALUES ('a1', 'run', 1700000005, 0, 'u1');
INSERT INTO commitments VALUES ('c-open', 'a1', 'call', 1700000010, NULL, NULL, 0, NULL, 'u1'),
  ('c-done', NULL, 'write', 1700000020, 1700000030, 1, 1, 1700000040, 'u1');
)";

// The column order expected of a file that came up from version 1. Files that started at version 8
// or 9 hold the same columns in another order, since SQLite appends added columns at the end, so
// those tests spell out their own lists.
const QStringList currentActionColumns{"action_id",
                                       "title",
                                       "description",
                                       "timestamp",
                                       "type",
                                       "action_rank",
                                       "user_id",
                                       "commitment_count",
                                       "image_names",
                                       "plugin_name",
                                       "plugin_content",
                                       "seed_partner_user_id",
                                       "seed_partner_permission",
                                       "seed_partner",
                                       "created_at_ms",
                                       "synced_at_ms",
                                       "practice_entry_id",
                                       "item_version_id"};

// Gives each test its own temporary directory with a single database file in it. The file does not
// exist until a test writes it or opens the application's database.
class MigrationTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("verdane_app.db")); }
    // The RawFile is a temporary, so its connection is closed again when the statement ends and
    // the file is free for the next opener. SQL that fails throws std::runtime_error, which fails
    // the test at the fixture instead of at a later check.
    void write(const QString& sql) { RawFile(path()).exec(sql); }
    // Opens the file through the application's database and waits for the opening.
    void openAndWait() {
        // Any query would do here: it cannot answer before the file has been opened and upgraded.
        // The database is a local, so it is gone before the caller inspects the file with RawFile.
        AppDatabase db(DatabaseConnection::atPath(path()));
        await(db.count(db.actionsTable()));
    }
    // Runs upgrade steps directly, as a run that stopped after the last of them would have left the file.
    void upgrade(int from, int to) {
        // No AppDatabase takes part, so nothing beyond the requested steps happens to the file.
        // Callers rely on user_version being equal to `to` afterwards, as that is where the next
        // opening resumes.
        SqliteConnection connection(path());
        DatabaseSession session(connection);
        MigrationStrategy::onUpgrade(session, from, to);
    }
    QTemporaryDir dir;
};

// Goes from version 1 to 3, then to 5, and leaves the rest to a normal opening, so that the
// intermediate states can be seen. The titles filled in by version 3 would be invisible at the
// end, because the rows are gone by version 5.
TEST_F(MigrationTest, Version1FileGetsTitlesThenLosesItsCachedActions) {
    write(version1Schema);
    upgrade(1, 3);
    {
        // The block closes this connection before the next upgrade opens the file.
        RawFile file(path());
        EXPECT_EQ(file.userVersion(), 3);
        // The rows come back as a-empty, a-null, a-walk. Empty content and NULL content both
        // receive the placeholder title, and only 'walk' is carried over as it was.
        EXPECT_EQ(file.column("SELECT title FROM actions ORDER BY action_id"),
                  (QStringList{"未命名行为", "未命名行为", "walk"}));
        // The value stored as avatar_url in version 1 has to arrive under the new column name, not
        // just an empty column.
        EXPECT_EQ(file.value("SELECT avatar_name FROM users"), "avatar.png");
        // The profile row existed before these columns did, so both must have been given 0; a NULL
        // in either would make the whole concatenation NULL.
        EXPECT_EQ(file.value("SELECT credits || '/' || referral_credits_total FROM user_profiles"), "0/0");
        EXPECT_TRUE(file.tables().contains("credits_logs"));
        EXPECT_TRUE(file.columnsOf("goal_history").contains("milestones"));
    }
    upgrade(3, 5);
    EXPECT_EQ(RawFile(path()).number("SELECT COUNT(*) FROM actions"), 0);

    openAndWait();
    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 10);
    EXPECT_EQ(file.columnsOf("actions"), currentActionColumns);
    // The commitment c1 from the version 1 file is gone as well, not only the actions.
    EXPECT_EQ(file.number("SELECT COUNT(*) FROM commitments"), 0);
    EXPECT_FALSE(file.tables().contains("invitation_codes"));
    for (const char* table :
         {"image_cache", "action_llm_analyses", "action_llm_analyses_map", "offline_operations", "account_documents"}) {
        EXPECT_TRUE(file.tables().contains(table)) << table;
    }
    EXPECT_EQ(file.columnsOf("action_llm_analyses_map"), (QStringList{"action_id", "analysis_id"}));
    // RawFile::indexes() lists only names that begin with idx_, so the indexes SQLite makes by
    // itself for primary keys and UNIQUE columns are not in this count.
    EXPECT_EQ(file.indexes().size(), 4);
    const QStringList users = file.columnsOf("users");
    EXPECT_TRUE(users.contains("vip_expire_time") && users.contains("avatar_name"));
}

// A run that stops after any step leaves a file that the next start finishes
// to exactly the schema of an uninterrupted upgrade.
TEST_F(MigrationTest, UpgradeStoppedAfterAnyStepResumesToTheSameSchema) {
    // The uninterrupted upgrade comes first and its schema is kept in memory as the reference,
    // since the loop deletes the file.
    write(version1Schema);
    openAndWait();
    const QStringList straight = RawFile(path()).schema();

    // With stoppedAt 4, for example, upgrade(1, 4) leaves a version 4 file and the opening has to
    // do the steps from 5 to 10. The last round stops at 10, which leaves no step for the opening
    // to do.
    for (int stoppedAt = 2; stoppedAt <= 10; ++stoppedAt) {
        SCOPED_TRACE(stoppedAt);
        // Without this the CREATE TABLE statements would meet the tables of the previous round and
        // throw.
        QFile::remove(path());
        write(version1Schema);
        upgrade(1, stoppedAt);
        EXPECT_EQ(RawFile(path()).userVersion(), stoppedAt);
        openAndWait();
        RawFile file(path());
        EXPECT_EQ(file.userVersion(), 10);
        // Compares the stored SQL text of every table and index, so even a different column order
        // or default between the two paths would show.
        EXPECT_EQ(file.schema(), straight);
    }
}

// Breaks the step from version 2 to 3, checks that the file is still a whole version 2 file, then
// repairs the cause and opens it again. A step must therefore change both the schema and
// user_version or neither; otherwise the second run would trip over its own leftovers.
TEST_F(MigrationTest, FailingStepIsRolledBackAndRunsAgainAtTheNextStart) {
    write(version1Schema);
    upgrade(1, 2);
    write("ALTER TABLE users DROP COLUMN avatar_url;");  // makes the step to version 3 fail
    {
        AppDatabase db(DatabaseConnection::atPath(path()));
        // The seeds table has nothing to do with the damaged column. The query fails because the
        // opening does, and the error reaches whoever is waiting for a result.
        EXPECT_THROW(await(db.count(db.seedsTable())), SqliteException);
    }
    {
        RawFile file(path());
        EXPECT_EQ(file.userVersion(), 2);
        // None of these may be found in the file, whichever statement of the step failed: columns
        // added to users and actions must be undone along with the new table.
        EXPECT_FALSE(file.columnsOf("users").contains("vip_expire_time"));
        EXPECT_FALSE(file.tables().contains("credits_logs"));
        EXPECT_FALSE(file.columnsOf("actions").contains("title"));
        // Puts back the column the step needs, so that the next opening can run the same step to
        // its end.
        file.exec("ALTER TABLE users ADD COLUMN avatar_url TEXT;");
    }
    openAndWait();
    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 10);
    EXPECT_TRUE(file.columnsOf("users").contains("vip_expire_time"));
}

// Starts from a file that holds only actions and commitments, and checks the added columns, the
// values computed for existing rows and a read through the application's own table classes.
TEST_F(MigrationTest, Version8FileKeepsItsRowsAndGainsMillisecondColumns) {
    write(QString::fromUtf8(version8Actions) + QString::fromUtf8(version8Commitments) + "PRAGMA user_version = 8;");
    openAndWait();
    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 10);
    // The seed partner columns follow seed_partner here, while currentActionColumns has them
    // before it. Both orders are valid for a version 10 file, so code must not rely on column
    // positions.
    EXPECT_EQ(file.columnsOf("actions"),
              (QStringList{"action_id", "title", "description", "timestamp", "type", "action_rank", "user_id",
                           "commitment_count", "image_names", "plugin_name", "plugin_content", "seed_partner",
                           "seed_partner_user_id", "seed_partner_permission", "created_at_ms", "synced_at_ms",
                           "practice_entry_id", "item_version_id"}));
    EXPECT_EQ(file.columnsOf("commitments"),
              (QStringList{"commitment_id", "action_id", "content", "timestamp", "deadline", "time_frame", "status",
                           "completed_at", "user_id", "created_at_ms", "synced_at_ms", "deadline_ms", "completed_at_ms",
                           "practice_entry_id", "item_version_id"}));
    // Seconds times 1000: 1700000005 becomes 1700000005000.
    EXPECT_EQ(file.value("SELECT created_at_ms FROM actions"), "1700000005000");
    // Sorted by id, c-done comes before c-open. Its three times are each multiplied by 1000, while
    // the missing deadline and completion time of c-open stay NULL and do not turn into 0.
    EXPECT_EQ(file.column("SELECT created_at_ms || ' ' || ifnull(deadline_ms, 'NULL') || ' ' || "
                          "ifnull(completed_at_ms, 'NULL') FROM commitments ORDER BY commitment_id"),
              (QStringList{"1700000020000 1700000030000 1700000040000", "1700000010000 NULL NULL"}));
    EXPECT_TRUE(file.tables().contains("offline_operations"));
    EXPECT_TRUE(file.tables().contains("account_documents"));

    // Rows of the upgraded file, whose columns stand in another order, read by name.
    AppDatabase db(DatabaseConnection::atPath(path()));
    // In this file the position of created_at_ms differs from the one in a file upgraded from
    // version 1, so reading by position would put wrong values into the fields checked below.
    const auto action = await(db.selectOne(db.actionsTable(), equals("action_id", "a1")));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->title, "run");
    EXPECT_EQ(action->createdAtMs, OptInt(1700000005000));
    EXPECT_EQ(action->seedPartnerUserId, std::nullopt);
}

// The seed partner columns may already be in a version 9 file. SQLite refuses to add a column that
// exists, so the step to version 10 has to look at the table first and add just what is lacking.
TEST_F(MigrationTest, Version9FileGainsOnlyTheMissingSeedPartnerColumns) {
    struct Case {
        const char* name;
        QStringList present;
    };
    const Case cases[] = {
        {"neither present", {}},
        {"user id added by an earlier run", {"seed_partner_user_id"}},
        {"both added by an earlier run", {"seed_partner_user_id", "seed_partner_permission"}},
    };
    const QStringList version9Columns{"action_id",     "title",        "description",       "timestamp",
                                      "type",          "action_rank",  "user_id",           "commitment_count",
                                      "image_names",   "plugin_name",  "plugin_content",    "seed_partner",
                                      "created_at_ms", "synced_at_ms", "practice_entry_id", "item_version_id"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        // Version 8's table plus four added columns gives the version 9 layout listed above; the
        // columns in `present` are then appended behind it.
        QString sql =
            QString::fromUtf8(version8Actions) +
            "ALTER TABLE actions ADD COLUMN created_at_ms INTEGER; ALTER TABLE actions ADD COLUMN synced_at_ms "
            "INTEGER; ALTER TABLE actions ADD COLUMN practice_entry_id TEXT; ALTER TABLE actions ADD COLUMN "
            "item_version_id TEXT;";
        for (const QString& column : c.present) {
            sql += QStringLiteral("ALTER TABLE actions ADD COLUMN %1 TEXT;").arg(column);
        }
        write(sql + "PRAGMA user_version = 9;");
        openAndWait();
        RawFile file(path());
        EXPECT_EQ(file.userVersion(), 10);
        // Columns already present keep their place and missing ones go to the end. In the second
        // case that is seed_partner_user_id from before, then seed_partner_permission from the
        // upgrade.
        QStringList expected = version9Columns + c.present;
        for (const char* column : {"seed_partner_user_id", "seed_partner_permission"}) {
            if (!expected.contains(column)) {
                expected << column;
            }
        }
        EXPECT_EQ(file.columnsOf("actions"), expected);
        EXPECT_FALSE(file.tables().contains("offline_operations"));  // step 9 does not run again
    }
}

// A version 10 file keeps its queue and gains the index its ordered reads
// walk: the queue's order then needs no sort of its own.
TEST_F(MigrationTest, Version10FileGainsTheQueueOrderIndex) {
    // Creates a new file with the current schema, which the next statement then changes back to
    // one without the index.
    openAndWait();
    // op-b is inserted before op-a with the same created_at_ms of 5, so only the operation_id part
    // of the ordering can put op-a first. The older row of u2 would lead the result if the user
    // filter were lost.
    write("DROP INDEX idx_offline_operations_user_created; PRAGMA user_version = 10;"
          "INSERT INTO offline_operations (user_id, operation_id, entity_type, record_id, payload_json, "
          "projection_json, state, dependency_ids_json, attachments_json, created_at_ms, updated_at_ms) VALUES "
          "('u1', 'op-b', 'action', 'a2', '{}', '{}', 'queued', '[]', '[]', 5, 5), "
          "('u1', 'op-a', 'action', 'a1', '{}', '{}', 'queued', '[]', '[]', 5, 5), "
          "('u2', 'op-c', 'action', 'a3', '{}', '{}', 'queued', '[]', '[]', 1, 1);");
    // The file already says version 10, so the index has to be restored without any change of
    // version.
    openAndWait();
    RawFile file(path());
    EXPECT_EQ(file.userVersion(), 10);
    EXPECT_TRUE(file.indexes().contains("idx_offline_operations_user_created"));
    EXPECT_EQ(file.column("SELECT operation_id FROM offline_operations WHERE user_id = 'u1' "
                          "ORDER BY created_at_ms ASC, operation_id ASC"),
              (QStringList{"op-a", "op-b"}));
    // SQLite reports a "USE TEMP B-TREE" step when it must sort rows itself. Its absence shows
    // that the index yields the rows of one user already ordered by both columns.
    const QString plan = file.queryPlan("SELECT operation_id, attachments_json FROM offline_operations "
                                        "WHERE user_id = 'u1' ORDER BY created_at_ms ASC, operation_id ASC")
                             .join(QLatin1Char('\n'));
    EXPECT_TRUE(plan.contains("USING INDEX idx_offline_operations_user_created")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
}

}  // namespace
}  // namespace verdane
