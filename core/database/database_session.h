#pragma once
// Statements on the one open connection. Lives on the database worker only;
// the UI thread reaches it through AppDatabase::run and friends.
#include "core/database/query.h"
#include "core/database/sqlite_connection.h"
#include "core/database/table.h"
#include "core/error/platform_errors.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <unordered_map>

namespace verdane {

// Where the file's writes stand: the rows this connection changed and the commits
// of other connections. Two equal marks mean nothing was written in between.
struct WriteMark {
    qint64 ownChanges = -1;
    qint64 dataVersion = -1;
    bool operator==(const WriteMark&) const = default;
};

class DatabaseSession {
public:
    explicit DatabaseSession(SqliteConnection& connection);
    ~DatabaseSession();

    // Raw SQL. `updates` names the tables a raw write changes, for the change signal.
    SqlRows customSelect(const QString& sql, const SqlArgs& args = {});
    int customStatement(const QString& sql, const SqlArgs& args = {}, const QStringList& updates = {});
    // SQL that runs once, a schema step: it is not kept among the prepared statements.
    void execute(const QString& sql);
    // Raw SQL whose rows are read in place: `onRow(statement)` sees each row
    // while it is current, so large texts need not be copied out first.
    template <typename F>
    void forEachRow(const QString& sql, const SqlArgs& args, F&& onRow) {
        SqliteStatement& statement = prepared(sql);
        statement.bind(args);
        try {
            while (statement.step()) {
                onRow(std::as_const(statement));
            }
        } catch (...) {
            statement.reset();
            throw;
        }
    }

    // The rows are built straight from the statement, each text moved into its row.
    template <typename T>
    std::vector<typename T::Row> select(const T& table, const Query& query = {}) {
        SqliteStatement& statement = prepared(selectSql(table, query));
        bindQuery(statement, query);
        std::vector<typename T::Row> rows;
        try {
            if (!statement.step()) {
                return rows;
            }
            // Read after the first step: a kept statement that SQLite prepares again
            // after a schema change reports its new columns only from then on.
            const std::vector<int> indexes = T::columnIndexesOf(
                statement.columnCount(), [&statement](int i) { return statement.columnNameUtf8(i); });
            do {
                rows.push_back(T::readRow(statement, indexes));
            } while (statement.step());
        } catch (...) {
            statement.reset();
            throw;
        }
        return rows;
    }
    // None or one row; more than one is an error.
    template <typename T>
    std::optional<typename T::Row> selectOne(const T& table, const Condition& condition) {
        std::vector<typename T::Row> rows = select(table, Query{condition, {}, 2, {}});
        if (rows.size() > 1) {
            throw StateError(QStringLiteral("Expected at most one row of ") + table.sqlName());
        }
        return rows.empty() ? std::nullopt : std::optional(std::move(rows.front()));
    }

    // Validated writes. insert returns the new row id.
    qint64 insert(const TableBase& table, const ColumnValues& values, InsertMode mode = InsertMode::insert);
    // Inserts, or on a primary-key conflict overwrites the given columns and keeps the others.
    void upsert(const TableBase& table, const ColumnValues& values);
    // Many rows at once, each as insert or upsert writes it, in order: rows that
    // follow one another with the same columns go in one statement, as many as
    // it can bind. Every row is checked before any is written.
    void insertMany(const TableBase& table, const std::vector<ColumnValues>& rows, InsertMode mode = InsertMode::insert);
    void upsertMany(const TableBase& table, const std::vector<ColumnValues>& rows);
    int update(const TableBase& table, const ColumnValues& values, const Condition& condition);
    int remove(const TableBase& table, const Condition& condition);
    qint64 count(const TableBase& table, const Condition& condition = {});

    template <TableCompanion C>
    qint64 insert(const typename C::Table& table, const C& companion, InsertMode mode = InsertMode::insert) {
        return insert(table, columnMap(companion), mode);
    }
    template <TableCompanion C>
    void upsert(const typename C::Table& table, const C& companion) {
        upsert(table, columnMap(companion));
    }
    template <TableCompanion C>
    int update(const typename C::Table& table, const C& companion, const Condition& condition) {
        return update(table, columnMap(companion), condition);
    }

    // All or nothing: an exception thrown by `body` rolls back and propagates.
    // A transaction inside another runs within it (as a savepoint).
    template <typename F>
    auto transaction(F&& body) -> decltype(body()) {
        begin();
        if constexpr (std::is_void_v<decltype(body())>) {
            try {
                body();
            } catch (...) {
                rollback();
                throw;
            }
            commit();
        } else {
            std::optional<decltype(body())> result;
            try {
                result.emplace(body());
            } catch (...) {
                rollback();
                throw;
            }
            commit();
            return std::move(*result);
        }
    }

    WriteMark writeMark();

    int userVersion();
    void setUserVersion(int version);

    // Tables changed by committed writes since the last call.
    QStringList takeUpdatedTables();

private:
    SqliteStatement& prepared(const QString& sql);
    enum class WriteKind { insert, insertOrIgnore, insertOrReplace, upsert };
    // The statement of a write of these columns, made once per table, kind and column set.
    // `rows` rows of these columns in one statement.
    SqliteStatement& writeStatement(const TableBase& table, WriteKind kind, const ColumnValues& values, int rows = 1);
    QString writeSql(const TableBase& table, WriteKind kind, const ColumnValues& values, int rows) const;
    void writeMany(const TableBase& table, WriteKind kind, const std::vector<ColumnValues>& rows);
    // SQL built for one statement, in a buffer reused from one statement to the next.
    QString& sqlText();
    const QString& selectSql(const TableBase& table, const Query& query);
    // Runs a bound write to its end and notes its table; returns the changed rows.
    int write(SqliteStatement& statement, const QString& table);
    // Binds the condition's arguments, then the limit and offset.
    static void bindQuery(SqliteStatement& statement, const Query& query);
    void noteWrite(const QString& table);
    void begin();
    void commit();
    void rollback();

    SqliteConnection& connection_;
    struct TextHash {
        std::size_t operator()(const QString& text) const { return qHash(text); }
    };
    std::unordered_map<QString, std::unique_ptr<SqliteStatement>, TextHash> statements_;
    struct WriteKey {
        const TableInfo* table;
        WriteKind kind;
        quint64 columns;  // bit i: the i-th declared column is written
        int rows;
        bool operator==(const WriteKey&) const = default;
    };
    struct WriteKeyHash {
        std::size_t operator()(const WriteKey& key) const {
            return qHashMulti(0, key.table, int(key.kind), key.columns, key.rows);
        }
    };
    std::unordered_map<WriteKey, std::unique_ptr<SqliteStatement>, WriteKeyHash> writeStatements_;
    QString sqlText_;
    int depth_ = 0;
    QStringList pendingUpdates_;  // each table once, in the order of the first write
    QStringList updated_;
};

}  // namespace verdane
