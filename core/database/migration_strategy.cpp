/*
 * Brings a database file to the wanted schema version, going by the version stored in it.
 * prepare() fills a new file through onCreate(), refuses a newer one or takes an older one through
 * onUpgrade(), then sees to the offline queue's index. Upgrade steps run in rising order and build
 * on the tables and columns that earlier ones left. Tables are mostly created from the current
 * schema objects, not from copies frozen at each version, so a step can meet columns that are
 * already there; this is why several steps look before they add.
 */
#include "core/database/migration_strategy.h"

#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "core/database/database_session.h"

namespace verdane {
namespace {

// Plain character pointers let the table below be a compile-time constant; insertDefaultSeeds()
// turns them into QStrings.
struct DefaultSeed {
    qint64 id;
    const char* name;
    const char* fullName;
    const char* negativeName;
};

constexpr DefaultSeed defaultSeeds[] = {
    {1, "护生", "保护生命", "杀生"},           {2, "舍财", "尊重他人财物", "偷盗"},
    {3, "守礼", "尊重他人的伴侣关系", "邪淫"}, {4, "诚语", "诚实言语", "妄语"},
    {5, "和谐", "和谐言语", "两舌"},           {6, "柔语", "柔和言语", "恶口"},
    {7, "慎言", "有意义语言", "绮语"},         {8, "随喜", "随喜他人的成功", "贪欲"},
    {9, "同情", "同情他人的不幸", "嗔恚"},     {10, "正见", "维持正确的世界观", "邪见"},
};

// IF NOT EXISTS lets onCreate() and upgrade step 8 share this list, whichever indexes a file
// already has.
constexpr const char* cacheIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_actions_user_timestamp ON actions(user_id, timestamp DESC)",
    "CREATE INDEX IF NOT EXISTS idx_commitments_user_status_deadline ON commitments(user_id, status, deadline)",
    "CREATE INDEX IF NOT EXISTS idx_commitments_user_action ON commitments(user_id, action_id)",
};

// The queue is read in its order, per account: oldest first, ties by id.
constexpr const char* offlineQueueIndex =
    "CREATE INDEX IF NOT EXISTS idx_offline_operations_user_created ON offline_operations(user_id, created_at_ms, "
    "operation_id)";

// The text is decoded as UTF-8 because migrateToV3() passes a statement with Chinese characters in
// it.
void run(DatabaseSession& session, const char* sql) { session.execute(QString::fromUtf8(sql)); }

// The stamp that earlier builds wrote once they had added the queue's index.
constexpr int queueIndexStamp = 11;

// The index is kept without a version of its own, so that every file that has the queue's table
// gets it at open; a file an older client upgraded without that table keeps going without it.
void ensureOfflineQueueIndex(DatabaseSession& session) {
    // CREATE INDEX fails when its table is missing, which would make the whole open fail, so the
    // table is looked up first.
    if (!session.customSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                             "name = 'offline_operations'"))
             .rows.empty()) {
        run(session, offlineQueueIndex);
    }
}

// One upgrade step: its statements and the version stamp commit together.
template <typename F>
void step(DatabaseSession& session, int version, F&& apply) {
    // If apply() throws, the stamp is not reached, and the next start repeats this step from its
    // beginning.
    session.transaction([&] {
        apply();
        session.setUserVersion(version);
    });
}

}  // namespace

void MigrationStrategy::prepare(DatabaseSession& session, int targetVersion) {
    const int stored = session.userVersion();
    // SQLite reports user_version 0 for a file that was never stamped, so 0 is taken as a new
    // file.
    if (stored == 0) {
        onCreate(session, targetVersion);  // with the queue's index
        return;
    }
    // Has to be tested before the next branch: with a target of 10, a stored 11 would otherwise be
    // refused as newer.
    if (stored == queueIndexStamp && targetVersion == AppDatabase::schemaVersion) {
        // Earlier builds stamped the file one higher when they added the queue's index; the
        // schema is the current one, only the stamp goes back.
        session.setUserVersion(targetVersion);
    } else if (stored > targetVersion) {
        throw NewerSchemaException(stored, targetVersion);
    } else if (stored < targetVersion) {
        onUpgrade(session, stored, targetVersion);
    }
    // Also reached when the stored version already equals the target, so a current file without
    // the index gains it here.
    ensureOfflineQueueIndex(session);
}

void MigrationStrategy::onCreate(DatabaseSession& session, int targetVersion) {
    // Everything shares one transaction with the stamp, so a creation that is cut short leaves
    // version 0 and starts over at the next open.
    session.transaction([&] {
        for (const TableInfo* table : AppDatabase::schemaTables()) {
            createTable(session, *table);
        }
        insertDefaultSeeds(session);
        createCacheIndexes(session);
        run(session, offlineQueueIndex);
        session.setUserVersion(targetVersion);
    });
}

void MigrationStrategy::onUpgrade(DatabaseSession& session, int from, int to) {
    // With from = 8 and to = 10, versions 9 and 10 apply and 8 does not.
    const auto applies = [&](int version) { return from < version && to >= version; };
    // Not tied to a version stamp, so it can run again after a later step was interrupted;
    // checking for each column makes the repeat harmless.
    if (from < 10) {
        // Comes first: later steps and older clients may already have added them.
        session.transaction([&] {
            addColumnIfMissing(session, "actions", "seed_partner_user_id", "TEXT");
            addColumnIfMissing(session, "actions", "seed_partner_permission", "TEXT");
        });
    }
    if (applies(2)) {
        step(session, 2, [&] {
            createTable(session, ImageCacheTable::schema());
            addColumn(session, ActionsTable::schema(), "image_names");
        });
    }
    if (applies(3)) {
        step(session, 3, [&] { migrateToV3(session); });
    }
    if (applies(4)) {
        step(session, 4, [&] {
            // SQLite cannot change the keys of an existing table, so the table is rebuilt: create
            // the replacement, copy the rows, drop the old one, then take over its name. Copying
            // has to come before the drop, and the rename after it, when the name is free.
            run(session,
                "CREATE TABLE action_llm_analyses_map_temp (\n"
                "  action_id TEXT NOT NULL,\n"
                "  analysis_id INTEGER NOT NULL,\n"
                "  PRIMARY KEY (action_id, analysis_id),\n"
                "  FOREIGN KEY (analysis_id) REFERENCES action_llm_analyses(analysis_id) ON DELETE CASCADE\n"
                ")");
            run(session,
                "INSERT INTO action_llm_analyses_map_temp (action_id, analysis_id)\n"
                "SELECT action_id, analysis_id FROM action_llm_analyses_map");
            run(session, "DROP TABLE action_llm_analyses_map");
            run(session, "ALTER TABLE action_llm_analyses_map_temp RENAME TO action_llm_analyses_map");
        });
    }
    if (applies(5)) {
        step(session, 5, [&] {
            // These seven tables are dropped with their rows; nothing is copied over. A file that
            // starts below version 5 therefore comes out of this step with them empty.
            for (const char* table : {"action_goals", "action_balance", "action_seeds", "action_custom_seeds",
                                      "goal_growth_logs", "commitments", "actions"}) {
                session.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(std::string_view(table)));
            }
            // Recreated from the current schema, with actions first, the reverse of its place in
            // the drop list.
            for (const TableInfo* table :
                 {&ActionsTable::schema(), &CommitmentsTable::schema(), &ActionSeedsTable::schema(),
                  &ActionCustomSeedsTable::schema(), &ActionGoalsTable::schema(), &ActionBalanceTable::schema(),
                  &GoalGrowthLogsTable::schema()}) {
                createTable(session, *table);
            }
        });
    }
    if (applies(6)) {
        // Step 5 may just have created actions with this column from the current schema, and a
        // plain ADD COLUMN would then fail.
        step(session, 6, [&] { addColumnIfMissing(session, "actions", "seed_partner", "TEXT"); });
    }
    if (applies(7)) {
        step(session, 7, [&] { run(session, "DROP TABLE IF EXISTS invitation_codes;"); });
    }
    if (applies(8)) {
        step(session, 8, [&] { createCacheIndexes(session); });
    }
    if (applies(9)) {
        step(session, 9, [&] {
            for (const auto& [column, type] : {std::pair{"created_at_ms", "INTEGER"},
                                               {"synced_at_ms", "INTEGER"},
                                               {"practice_entry_id", "TEXT"},
                                               {"item_version_id", "TEXT"}}) {
                addColumnIfMissing(session, "actions", column, type);
            }
            for (const auto& [column, type] : {std::pair{"created_at_ms", "INTEGER"},
                                               {"synced_at_ms", "INTEGER"},
                                               {"deadline_ms", "INTEGER"},
                                               {"completed_at_ms", "INTEGER"},
                                               {"practice_entry_id", "TEXT"},
                                               {"item_version_id", "TEXT"}}) {
                addColumnIfMissing(session, "commitments", column, type);
            }
            // The queue's index is not made here; prepare() adds it after the upgrade, once this
            // table exists.
            createTable(session, OfflineOperationsTable::schema());
            createTable(session, AccountDocumentsTable::schema());
            // Turns seconds into milliseconds: a timestamp of 1700000000 becomes 1700000000000.
            // Rows that already have a value keep it.
            run(session, "UPDATE actions SET created_at_ms = timestamp * 1000 WHERE created_at_ms IS NULL");
            // A NULL times 1000 stays NULL in SQL, so a commitment with no completed_at gets no
            // completed_at_ms either.
            run(session,
                "UPDATE commitments SET created_at_ms = timestamp * 1000, deadline_ms = deadline * 1000, "
                "completed_at_ms = completed_at * 1000 WHERE created_at_ms IS NULL");
        });
    }
    if (applies(10)) {
        // Only stamps the version, as the two partner columns were added at the top of this
        // method.
        step(session, 10, [] {});
    }
}

void MigrationStrategy::migrateToV3(DatabaseSession& session) {
    const TableInfo& users = UsersTable::schema();
    const TableInfo& profiles = UserProfilesTable::schema();
    const TableInfo& actions = ActionsTable::schema();
    addColumn(session, users, "vip_expire_time");
    addColumn(session, users, "avatar_name");
    // Runs after avatar_name is added, and carries the old avatar_url over as its first value.
    run(session, "UPDATE users SET avatar_name = avatar_url WHERE avatar_url IS NOT NULL");
    addColumn(session, profiles, "credits");
    addColumn(session, profiles, "referral_credits_total");
    // Rows from before the column existed count as zero credits instead of unknown.
    run(session, "UPDATE user_profiles SET credits = 0 WHERE credits IS NULL");
    run(session, "UPDATE user_profiles SET referral_credits_total = 0 WHERE referral_credits_total IS NULL");
    createTable(session, CreditsLogsTable::schema());
    // Without NOT NULL, so that existing rows start without a title.
    run(session, "ALTER TABLE actions ADD COLUMN title TEXT");
    addColumn(session, actions, "description");
    // The order matters: content is copied first, then the fixed title fills what is left. A row
    // with content '' gets the title '' here, and the next statement replaces it.
    run(session, "UPDATE actions SET title = content WHERE content IS NOT NULL AND title IS NULL");
    run(session, "UPDATE actions SET title = '未命名行为' WHERE title IS NULL OR title = ''");
    addColumn(session, actions, "action_rank");
    addColumn(session, actions, "plugin_name");
    addColumn(session, actions, "plugin_content");
    addColumn(session, GoalsTable::schema(), "milestones");
    addColumn(session, GoalHistoryTable::schema(), "milestones");
    createTable(session, ActionLlmAnalysesTable::schema());
    createTable(session, ActionLlmAnalysesMapTable::schema());
}

void MigrationStrategy::insertDefaultSeeds(DatabaseSession& session) {
    const SeedsTable seeds;
    // The ids are fixed at 1 to 10. With insertOrIgnore, a row that conflicts with one already in
    // the table is skipped, not overwritten.
    for (const DefaultSeed& seed : defaultSeeds) {
        SeedsTableCompanion row =
            SeedsTableCompanion::insert(QString::fromUtf8(seed.name), QString::fromUtf8(seed.fullName));
        row.id = seed.id;
        row.negativeName = OptText(QString::fromUtf8(seed.negativeName));
        session.insert(seeds, row, InsertMode::insertOrIgnore);
    }
}

void MigrationStrategy::createCacheIndexes(DatabaseSession& session) {
    for (const char* sql : cacheIndexes) {
        run(session, sql);
    }
}

void MigrationStrategy::addColumnIfMissing(DatabaseSession& session, std::string_view table, std::string_view column,
                                           std::string_view type) {
    // table_info returns one row per column. SQLite has no IF NOT EXISTS for ADD COLUMN, so the
    // names are compared here, and a match ends the call without a change.
    const SqlRows info = session.customSelect(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    for (std::size_t i = 0; i < info.rows.size(); ++i) {
        if (std::get<QString>(info.at(i, QStringLiteral("name"))) == qt(column)) {
            return;
        }
    }
    session.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(table), quoted(column), qt(type)));
}

void MigrationStrategy::createTable(DatabaseSession& session, const TableInfo& table) {
    session.execute(table.createTableSql());
}

// Takes the column's definition from the current schema and does not look whether it exists;
// adding one twice is an error in SQLite. Steps that may meet the column already use
// addColumnIfMissing() instead.
void MigrationStrategy::addColumn(DatabaseSession& session, const TableInfo& table, std::string_view column) {
    const ColumnInfo* columnInfo = table.column(QStringView(qt(column)));
    session.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;")
                        .arg(quoted(QStringView(table.sqlName())), table.columnDefinition(*columnInfo)));
}

}  // namespace verdane
