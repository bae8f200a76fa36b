/*
 * Gives typed and raw access to SQLite through one background worker. The typed calls pack a copy
 * of the table and their moved arguments into a closure and pass it to run(), which hands it to
 * worker_ and resumes the awaiting coroutine with the result. A transaction is a single closure,
 * so statements of other calls cannot slip in between its own. Table objects come from accessors
 * that fill the slots of tables_ on first use, and committed writes are reported through
 * tablesUpdated.
 */
#pragma once
// The application's local database. Every statement runs on one background
// worker, in the order of arrival; callers on the UI thread await the results.
// The file is opened, and created or migrated, by the first statement.
#include "core/database/database_call.h"
#include "core/database/database_session.h"
#include "core/database/tables/account_tables.h"
#include "core/database/tables/action_tables.h"
#include "core/database/tables/analysis_seed_tables.h"
#include "core/database/tables/goal_tables.h"
#include "core/database/tables/offline_tables.h"

#include <QCoroTask>
#include <QObject>

#include <tuple>

namespace verdane {

class AppDatabase : public QObject {
    Q_OBJECT
public:
    // Handed to MigrationStrategy::prepare together with the session when the worker sets up the
    // connection.
    static constexpr int schemaVersion = 10;

    // Opens nothing; the first statement does.
    explicit AppDatabase(DatabaseConnection connection, QObject* parent = nullptr);
    ~AppDatabase() override;

    // The 22 tables, each made on first use and kept.
    UsersTable& usersTable() { return table<UsersTable>(); }
    UserProfilesTable& userProfilesTable() { return table<UserProfilesTable>(); }
    BalanceLogsTable& balanceLogsTable() { return table<BalanceLogsTable>(); }
    CreditsLogsTable& creditsLogsTable() { return table<CreditsLogsTable>(); }
    SeedsTable& seedsTable() { return table<SeedsTable>(); }
    CustomSeedsTable& customSeedsTable() { return table<CustomSeedsTable>(); }
    ActionsTable& actionsTable() { return table<ActionsTable>(); }
    ActionSeedsTable& actionSeedsTable() { return table<ActionSeedsTable>(); }
    ActionCustomSeedsTable& actionCustomSeedsTable() { return table<ActionCustomSeedsTable>(); }
    ActionBalanceTable& actionBalanceTable() { return table<ActionBalanceTable>(); }
    CommitmentsTable& commitmentsTable() { return table<CommitmentsTable>(); }
    GoalsTable& goalsTable() { return table<GoalsTable>(); }
    ActionGoalsTable& actionGoalsTable() { return table<ActionGoalsTable>(); }
    GoalSeedsTable& goalSeedsTable() { return table<GoalSeedsTable>(); }
    GoalCustomSeedsTable& goalCustomSeedsTable() { return table<GoalCustomSeedsTable>(); }
    GoalGrowthLogsTable& goalGrowthLogsTable() { return table<GoalGrowthLogsTable>(); }
    GoalHistoryTable& goalHistoryTable() { return table<GoalHistoryTable>(); }
    ImageCacheTable& imageCacheTable() { return table<ImageCacheTable>(); }
    ActionLlmAnalysesTable& actionLlmAnalysesTable() { return table<ActionLlmAnalysesTable>(); }
    ActionLlmAnalysesMapTable& actionLlmAnalysesMapTable() { return table<ActionLlmAnalysesMapTable>(); }
    OfflineOperationsTable& offlineOperationsTable() { return table<OfflineOperationsTable>(); }
    // AccountDocumentStore::transaction copies this table into its worker closure, so the batch
    // does not depend on the slot behind the reference.
    AccountDocumentsTable& accountDocumentsTable() { return table<AccountDocumentsTable>(); }

    // The schema's tables in declared order, which is also the order of creation.
    static const std::vector<const TableInfo*>& schemaTables();

    // Runs `work(session)` on the worker; its result or exception comes back here.
    template <typename F>
    auto run(F work) -> QCoro::Task<std::invoke_result_t<F&, DatabaseSession&>> {
        using R = std::invoke_result_t<F&, DatabaseSession&>;
        // A QCoro task starts eagerly, so the work is issued when run() is called, not when its
        // task is awaited. The call object lives in the coroutine frame and so outlasts the
        // suspension.
        DatabaseCall<R, F> call(*worker_, std::move(work));
        co_return co_await call;
    }
    // All or nothing; `body(session)` runs on the worker.
    template <typename F>
    auto transaction(F body) {
        // The lambda is mutable because it owns the body and calls it as a non-const object, which
        // lets the body change its own captures. The inner lambda can capture by reference, as
        // both objects live in the enclosing call.
        return run([body = std::move(body)](DatabaseSession& session) mutable {
            return session.transaction([&] { return body(session); });
        });
    }

    template <typename T>
    QCoro::Task<std::vector<typename T::Row>> select(const T& table, Query query = {}) {
        // The table is captured by value here and in the calls below, so the closure holds no
        // reference to the caller's object while it waits. Table types must therefore be copyable.
        return run([table, query = std::move(query)](DatabaseSession& s) { return s.select(table, query); });
    }
    // The condition has no default, unlike the query of select, so the caller has to say which row
    // is meant.
    template <typename T>
    QCoro::Task<std::optional<typename T::Row>> selectOne(const T& table, Condition condition) {
        return run(
            [table, condition = std::move(condition)](DatabaseSession& s) { return s.selectOne(table, condition); });
    }
    // C is deduced from the companion alone, since C::Table is a non-deduced context. Passing the
    // table of another companion type therefore fails to compile instead of writing to the wrong
    // table.
    template <TableCompanion C>
    QCoro::Task<qint64> insert(const typename C::Table& table, C companion, InsertMode mode = InsertMode::insert) {
        return run([table, companion = std::move(companion), mode](DatabaseSession& s) {
            return s.insert(table, companion, mode);
        });
    }
    template <TableCompanion C>
    QCoro::Task<> upsert(const typename C::Table& table, C companion) {
        return run([table, companion = std::move(companion)](DatabaseSession& s) { s.upsert(table, companion); });
    }
    // The condition is required here and in remove, while count defaults it. A change to existing
    // rows thus needs a condition spelled out at the call.
    template <TableCompanion C>
    QCoro::Task<int> update(const typename C::Table& table, C companion, Condition condition) {
        return run([table, companion = std::move(companion), condition = std::move(condition)](DatabaseSession& s) {
            return s.update(table, companion, condition);
        });
    }
    template <typename T>
    QCoro::Task<int> remove(const T& table, Condition condition) {
        return run(
            [table, condition = std::move(condition)](DatabaseSession& s) { return s.remove(table, condition); });
    }
    template <typename T>
    QCoro::Task<qint64> count(const T& table, Condition condition = {}) {
        return run([table, condition = std::move(condition)](DatabaseSession& s) { return s.count(table, condition); });
    }
    QCoro::Task<SqlRows> customSelect(QString sql, SqlArgs args = {});
    QCoro::Task<int> customStatement(QString sql, SqlArgs args = {}, QStringList updates = {});

    // Runs the statements already issued, then closes the connection. A database
    // that was never used opens nothing. Later statements fail.
    void close();

Q_SIGNALS:
    // After every committed write, with the SQL names of the tables it changed.
    void tablesUpdated(const QStringList& tables);

private:
    // Finds the slot by type at compile time. T must occur exactly once in the tuple, or std::get
    // does not compile.
    template <typename T>
    T& table() {
        auto& slot = std::get<std::unique_ptr<T>>(tables_);
        // The check and the fill take no lock, so the accessors belong on one thread. A filled
        // slot is not replaced, which keeps returned references valid until the database is
        // destroyed.
        if (!slot) {
            slot = std::make_unique<T>(this);
        }
        return *slot;
    }

    // Declared before tables_, so it is destroyed after the table objects; the destructor has
    // closed it by then.
    std::unique_ptr<DatabaseWorker> worker_;
    std::tuple<
        std::unique_ptr<UsersTable>, std::unique_ptr<UserProfilesTable>, std::unique_ptr<BalanceLogsTable>,
        std::unique_ptr<CreditsLogsTable>, std::unique_ptr<SeedsTable>, std::unique_ptr<CustomSeedsTable>,
        std::unique_ptr<ActionsTable>, std::unique_ptr<ActionSeedsTable>, std::unique_ptr<ActionCustomSeedsTable>,
        std::unique_ptr<ActionBalanceTable>, std::unique_ptr<CommitmentsTable>, std::unique_ptr<GoalsTable>,
        std::unique_ptr<ActionGoalsTable>, std::unique_ptr<GoalSeedsTable>, std::unique_ptr<GoalCustomSeedsTable>,
        std::unique_ptr<GoalGrowthLogsTable>, std::unique_ptr<GoalHistoryTable>, std::unique_ptr<ImageCacheTable>,
        std::unique_ptr<ActionLlmAnalysesTable>, std::unique_ptr<ActionLlmAnalysesMapTable>,
        std::unique_ptr<OfflineOperationsTable>, std::unique_ptr<AccountDocumentsTable>>
        tables_;
};

}  // namespace verdane
