#pragma once
// Creation of a new file and the upgrade steps of older ones. Each step runs
// in its own transaction and stamps its version on commit, so a run that stops
// part way leaves the file at the last completed step, and the next start
// continues from there.
#include <QString>

#include <string_view>

namespace verdane {

class DatabaseSession;
class TableInfo;

class MigrationStrategy {
public:
    // Reads the stored version and creates, upgrades or refuses the file.
    // A version above `targetVersion` is refused with NewerSchemaException, but for the stamp
    // earlier builds wrote for the queue index, which is set back to the current version.
    static void prepare(DatabaseSession& session, int targetVersion);
    // The new-database action: 22 tables, default seeds, cache indexes; stamps the version.
    static void onCreate(DatabaseSession& session, int targetVersion);
    // The steps whose version v satisfies from < v <= to, in order.
    static void onUpgrade(DatabaseSession& session, int from, int to);

private:
    static void insertDefaultSeeds(DatabaseSession& session);
    static void createCacheIndexes(DatabaseSession& session);
    static void addColumnIfMissing(DatabaseSession& session, std::string_view table, std::string_view column,
                                   std::string_view type);
    static void migrateToV3(DatabaseSession& session);
    static void createTable(DatabaseSession& session, const TableInfo& table);
    static void addColumn(DatabaseSession& session, const TableInfo& table, std::string_view column);
};

}  // namespace verdane
