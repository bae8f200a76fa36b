/*
 * Starts the background worker behind the database and routes raw SQL to it. The constructor hands
 * the worker the connection and two callbacks: one prepares the schema on the worker's session,
 * the other turns the names of changed tables into the tablesUpdated signal. The raw SQL calls
 * pass through run(), just like the typed calls in the header.
 */
#include "core/database/app_database.h"

#include "core/database/migration_strategy.h"

#include <QPointer>

namespace verdane {

AppDatabase::AppDatabase(DatabaseConnection connection, QObject* parent) : QObject(parent) {
    QPointer<AppDatabase> self(this);
    // The queued call emits on the event loop of the thread this object lives in, whichever thread
    // the worker reports from.
    worker_ = std::make_unique<DatabaseWorker>(DatabaseWorker::Setup{
        std::move(connection), [](DatabaseSession& session) { MigrationStrategy::prepare(session, schemaVersion); },
        [self](const QStringList& tables) {
            // Dropped by Qt when the database object is gone before delivery.
            QMetaObject::invokeMethod(
                self.data(), [self, tables] { Q_EMIT self->tablesUpdated(tables); }, Qt::QueuedConnection);
        }});
}

// Closes in the destructor body, while the members still exist: tables_ is destroyed before
// worker_.
AppDatabase::~AppDatabase() { close(); }

// A table is named in three places that must agree: this list, the tables_ tuple and its accessor.
const std::vector<const TableInfo*>& AppDatabase::schemaTables() {
    static const std::vector<const TableInfo*> tables{
        &UsersTable::schema(),
        &UserProfilesTable::schema(),
        &BalanceLogsTable::schema(),
        &CreditsLogsTable::schema(),
        &SeedsTable::schema(),
        &CustomSeedsTable::schema(),
        &ActionsTable::schema(),
        &ActionSeedsTable::schema(),
        &ActionCustomSeedsTable::schema(),
        &ActionBalanceTable::schema(),
        &CommitmentsTable::schema(),
        &GoalsTable::schema(),
        &ActionGoalsTable::schema(),
        &GoalSeedsTable::schema(),
        &GoalCustomSeedsTable::schema(),
        &GoalGrowthLogsTable::schema(),
        &GoalHistoryTable::schema(),
        &ImageCacheTable::schema(),
        &ActionLlmAnalysesTable::schema(),
        &ActionLlmAnalysesMapTable::schema(),
        &OfflineOperationsTable::schema(),
        &AccountDocumentsTable::schema(),
    };
    return tables;
}

// The text and arguments move into the closure, which owns them while the statement waits its
// turn.
QCoro::Task<SqlRows> AppDatabase::customSelect(QString sql, SqlArgs args) {
    return run(
        [sql = std::move(sql), args = std::move(args)](DatabaseSession& s) { return s.customSelect(sql, args); });
}

QCoro::Task<int> AppDatabase::customStatement(QString sql, SqlArgs args, QStringList updates) {
    return run([sql = std::move(sql), args = std::move(args), updates = std::move(updates)](DatabaseSession& s) {
        return s.customStatement(sql, args, updates);
    });
}

void AppDatabase::close() { worker_->close(); }

}  // namespace verdane
