/*
 * Turns table writes, queries and raw SQL into prepared statements on one connection, keeps them
 * for reuse, and tracks which tables changed. An insert, upsert or update is validated, then bound
 * from position 1, run to its end and its table noted. Notes made inside a transaction wait in a
 * pending list and reach the updated list when the outermost commit succeeds. Nested transactions
 * are savepoints numbered by a shared depth counter, so each successful begin needs exactly one
 * commit or rollback.
 */
#include "core/database/database_session.h"

#include "core/database/database_errors.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace verdane {
namespace {

// Bounds the statements kept by SQL text in prepared; those kept by column set in writeStatement
// are not counted.
constexpr std::size_t statementCacheLimit = 256;
// What one statement of many rows binds at most: SQLite's smallest limit of bound parameters.
constexpr std::size_t boundValuesLimit = 999;

void appendColumnList(QString& sql, const ColumnValues& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            sql += QStringLiteral(", ");
        }
        appendQuoted(sql, values[i].column->sqlName);
    }
}

void appendPlaceholders(QString& sql, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
}

// Compares column pointers in order, so the same columns in another order count as different; the
// values play no part.
bool sameColumns(const ColumnValues& a, const ColumnValues& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ColumnValue& x, const ColumnValue& y) { return x.column == y.column; });
}

void appendWhere(QString& sql, const Condition& condition) {
    if (!condition.isEmpty()) {
        sql += QStringLiteral(" WHERE ");
        sql += condition.sql;
    }
}

void bindValues(SqliteStatement& statement, const ColumnValues& values) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, and kept
    // statements come back in that state.
    statement.reset();
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, hence the shift from the zero-based index.
        statement.bindAt(int(i) + 1, values[i].value);
    }
}

// Steps until no row is left, which completes the write; any rows the statement yields are
// dropped.
void runToEnd(SqliteStatement& statement) {
    while (statement.step()) {
    }
}

}  // namespace

const SqlValue& SqlRows::at(std::size_t row, const QString& column) const {
    const int index = columnIndex(column);
    if (index < 0) {
        throw StateError(QStringLiteral("The result has no column ") + column);
    }
    return rows.at(row).at(std::size_t(index));
}

// Keeps only a reference: the connection must outlive the session, whose statements are prepared
// on its handle.
DatabaseSession::DatabaseSession(SqliteConnection& connection) : connection_(connection) {}

DatabaseSession::~DatabaseSession() = default;

// Looks the statement up by its exact SQL text and prepares it on a miss. The map owns statements
// through pointers, so growing it does not move them, but a miss on a full cache destroys them
// all. Do not use a returned reference after another call that may prepare new text.
SqliteStatement& DatabaseSession::prepared(const QString& sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
        return *found->second;
    }
    if (statements_.size() >= statementCacheLimit) {
        statements_.clear();
    }
    auto statement = std::make_unique<SqliteStatement>(connection_.handle(), sql);
    return *statements_.emplace(sql, std::move(statement)).first->second;
}

SqlRows DatabaseSession::customSelect(const QString& sql, const SqlArgs& args) {
    SqliteStatement& statement = prepared(sql);
    statement.bind(args);
    bool hasRow = statement.step();
    // Read after the first step: a kept statement that SQLite prepares again
    // after a schema change reports its new columns only from then on.
    SqlRows result;
    // The column names are filled in even when the first step found no row, so an empty result
    // still knows its columns.
    const int columns = statement.columnCount();
    for (int i = 0; i < columns; ++i) {
        result.columns << statement.columnName(i);
    }
    while (hasRow) {
        std::vector<SqlValue> row;
        row.reserve(std::size_t(columns));
        for (int i = 0; i < columns; ++i) {
            row.push_back(statement.column(i));
        }
        result.rows.push_back(std::move(row));
        hasRow = statement.step();
    }
    return result;
}

int DatabaseSession::customStatement(const QString& sql, const SqlArgs& args, const QStringList& updates) {
    SqliteStatement& statement = prepared(sql);
    statement.bind(args);
    runToEnd(statement);
    // Noted after the run, so a statement that throws signals nothing. Raw SQL is not parsed for
    // table names: a write whose table is not listed in updates goes unsignalled.
    for (const QString& table : updates) {
        noteWrite(table);
    }
    return connection_.changes();
}

// Bypasses both the statement cache and noteWrite, so no table is reported as changed.
void DatabaseSession::execute(const QString& sql) { connection_.execute(sql); }

qint64 DatabaseSession::insert(const TableBase& table, const ColumnValues& values, InsertMode mode) {
    table.info().validate(values, true);
    // The cast relies on InsertMode numbering its members like the first three of WriteKind, which
    // in turn index the verbs in writeSql.
    SqliteStatement& statement = writeStatement(table, WriteKind(int(mode)), values);
    bindValues(statement, values);
    runToEnd(statement);
    noteWrite(table.sqlName());
    return connection_.lastInsertRowId();
}

void DatabaseSession::upsert(const TableBase& table, const ColumnValues& values) {
    table.info().validate(values, true);
    SqliteStatement& statement = writeStatement(table, WriteKind::upsert, values);
    bindValues(statement, values);
    runToEnd(statement);
    noteWrite(table.sqlName());
}

void DatabaseSession::insertMany(const TableBase& table, const std::vector<ColumnValues>& rows, InsertMode mode) {
    writeMany(table, WriteKind(int(mode)), rows);
}

void DatabaseSession::upsertMany(const TableBase& table, const std::vector<ColumnValues>& rows) {
    writeMany(table, WriteKind::upsert, rows);
}

// Splits the rows into runs of equal columns and writes each run in as few power-of-two batches as
// the parameter limit allows. With 300 rows of 7 columns, 999 / 7 allows 142 rows, rounded down to
// 128, so the batches are 128, 128, 32, 8 and 4.
void DatabaseSession::writeMany(const TableBase& table, WriteKind kind, const std::vector<ColumnValues>& rows) {
    // A separate pass before the first write, so that an invalid row late in the list stops the
    // call while nothing has been written.
    for (const ColumnValues& values : rows) {
        table.info().validate(values, true);
    }
    std::size_t first = 0;
    while (first < rows.size()) {
        const ColumnValues& shape = rows[first];
        // A row without columns becomes DEFAULT VALUES, which inserts a single row, so such rows
        // go one by one; this also avoids dividing by zero. The lower bound of 1 keeps the loop
        // advancing for very wide rows.
        const std::size_t most = shape.empty() ? 1 : std::max<std::size_t>(1, boundValuesLimit / shape.size());
        std::size_t end = first + 1;
        while (end < rows.size() && end - first < most && sameColumns(rows[end], shape)) {
            ++end;
        }
        // A power of two rows per statement: the kept statements of one shape stay few.
        end = first + std::bit_floor(end - first);
        SqliteStatement& statement = writeStatement(table, kind, shape, int(end - first));
        statement.reset();
        int position = 0;
        for (std::size_t row = first; row < end; ++row) {
            for (const ColumnValue& value : rows[row]) {
                // Positions run on across rows: with 3 columns, the second row binds 4 to 6.
                statement.bindAt(++position, value.value);
            }
        }
        runToEnd(statement);
        first = end;
    }
    if (!rows.empty()) {
        noteWrite(table.sqlName());
    }
}

SqliteStatement& DatabaseSession::writeStatement(const TableBase& table, WriteKind kind, const ColumnValues& values,
                                                 int rows) {
    const auto& columns = table.info().columns();
    // The mask has 64 bits, so wider tables fall back to the cache by text. So do aliased tables,
    // because the key holds the table's info and not the name that goes into the SQL.
    if (table.aliasedName() != table.sqlName() || columns.size() > 64) {
        return prepared(writeSql(table, kind, values, rows));
    }
    quint64 mask = 0;
    for (const ColumnValue& value : values) {
        // The bit is the column's index in the declared list, so value.column must point into that
        // very list. Writing the first and third columns gives binary 101. The mask does not
        // record order: one column set must arrive in the same order each time, or values would be
        // bound to the wrong placeholders.
        mask |= quint64(1) << (value.column - columns.data());
    }
    const WriteKey key{&table.info(), kind, mask, rows};
    auto found = writeStatements_.find(key);
    if (found == writeStatements_.end()) {
        // The SQL text is built only on a miss; a repeated write of the same shape skips that
        // work.
        auto statement = std::make_unique<SqliteStatement>(connection_.handle(), writeSql(table, kind, values, rows));
        found = writeStatements_.emplace(key, std::move(statement)).first;
    }
    return *found->second;
}

QString DatabaseSession::writeSql(const TableBase& table, WriteKind kind, const ColumnValues& values, int rows) const {
    static const QString verbs[] = {QStringLiteral("INSERT"), QStringLiteral("INSERT OR IGNORE"),
                                    QStringLiteral("INSERT OR REPLACE"), QStringLiteral("INSERT")};
    QString sql = verbs[int(kind)] + QStringLiteral(" INTO ");
    appendQuoted(sql, QStringView(table.aliasedName()));
    // Returns before the conflict clause, so an upsert without values is a plain insert of
    // defaults.
    if (values.empty()) {
        return sql + QStringLiteral(" DEFAULT VALUES");
    }
    sql += QStringLiteral(" (");
    appendColumnList(sql, values);
    sql += QStringLiteral(") VALUES ");
    for (int row = 0; row < rows; ++row) {
        sql += row == 0 ? QStringLiteral("(") : QStringLiteral(", (");
        appendPlaceholders(sql, values.size());
        sql += QLatin1Char(')');
    }
    if (kind != WriteKind::upsert) {
        return sql;
    }
    // On a key conflict, overwrite the given columns and keep the others.
    const QStringList& keys = table.info().primaryKey();
    QStringList keyNames;
    for (const QString& key : keys) {
        keyNames << quoted(QStringView(key));
    }
    QStringList assignments;
    for (const ColumnValue& value : values) {
        // Key columns are left out of the assignments, as they already match on a conflict. With
        // key id and values id and name, the clause becomes ON CONFLICT (id) DO UPDATE SET name =
        // excluded.name, where excluded is the row that was to be inserted. If only key columns
        // are given, it is DO NOTHING.
        if (!keys.contains(qt(value.column->sqlName))) {
            const QString name = quoted(value.column->sqlName);
            assignments << name + QStringLiteral(" = excluded.") + name;
        }
    }
    const QString action = assignments.isEmpty()
                               ? QStringLiteral("NOTHING")
                               : QStringLiteral("UPDATE SET ") + assignments.join(QStringLiteral(", "));
    return sql + QStringLiteral(" ON CONFLICT (") + keyNames.join(QStringLiteral(", ")) + QStringLiteral(") DO ") +
           action;
}

int DatabaseSession::update(const TableBase& table, const ColumnValues& values, const Condition& condition) {
    table.info().validate(values, false);
    // With no columns the SET list would be empty and the SQL invalid, so nothing runs and no
    // table is noted.
    if (values.empty()) {
        return 0;
    }
    QString& sql = sqlText();
    sql += QStringLiteral("UPDATE ");
    appendQuoted(sql, QStringView(table.aliasedName()));
    sql += QStringLiteral(" SET ");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            sql += QStringLiteral(", ");
        }
        appendQuoted(sql, values[i].column->sqlName);
        sql += QStringLiteral(" = ?");
    }
    appendWhere(sql, condition);
    SqliteStatement& statement = prepared(sql);
    bindValues(statement, values);
    // The SET placeholders come first in the text, so the condition's arguments continue after
    // them: with two values, the first argument binds at 3.
    int position = int(values.size());
    for (const SqlValue& arg : condition.args) {
        statement.bindAt(++position, arg);
    }
    return write(statement, table.sqlName());
}

int DatabaseSession::remove(const TableBase& table, const Condition& condition) {
    QString& sql = sqlText();
    sql += QStringLiteral("DELETE FROM ");
    appendQuoted(sql, QStringView(table.aliasedName()));
    appendWhere(sql, condition);
    SqliteStatement& statement = prepared(sql);
    statement.bind(condition.args);
    return write(statement, table.sqlName());
}

qint64 DatabaseSession::count(const TableBase& table, const Condition& condition) {
    QString& sql = sqlText();
    sql += QStringLiteral("SELECT COUNT(*) FROM ");
    appendQuoted(sql, QStringView(table.aliasedName()));
    appendWhere(sql, condition);
    const SqlRows rows = customSelect(sql, condition.args);
    // COUNT(*) without grouping yields one integer row even for an empty table, so both front
    // calls have an element.
    return std::get<qint64>(rows.rows.front().front());
}

const QString& DatabaseSession::selectSql(const TableBase& table, const Query& query) {
    QString& sql = sqlText();
    sql += QStringLiteral("SELECT * FROM ");
    appendQuoted(sql, QStringView(table.aliasedName()));
    appendWhere(sql, query.where);
    if (!query.orderBy.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ");
        sql += query.orderBy;
    }
    // The limit and offset are placeholders, so pages of one query share a kept statement. An
    // offset counts only together with a limit; bindQuery repeats these tests and must change with
    // them, or the placeholders and bound values no longer match.
    if (query.limit) {
        sql += QStringLiteral(" LIMIT ?");
        if (query.offset) {
            sql += QStringLiteral(" OFFSET ?");
        }
    }
    return sql;
}

// Clears and hands out the one shared buffer, so a text built here, including what selectSql
// returns, holds only until the next call.
QString& DatabaseSession::sqlText() {
    sqlText_.resize(0);
    return sqlText_;
}

int DatabaseSession::write(SqliteStatement& statement, const QString& table) {
    runToEnd(statement);
    noteWrite(table);
    return connection_.changes();
}

void DatabaseSession::bindQuery(SqliteStatement& statement, const Query& query) {
    statement.bind(query.where.args);
    if (query.limit) {
        // With two condition arguments, the limit binds at 3 and the offset at 4.
        int position = int(query.where.args.size());
        statement.bindAt(++position, *query.limit);
        if (query.offset) {
            statement.bindAt(++position, *query.offset);
        }
    }
}

void DatabaseSession::noteWrite(const QString& table) {
    // Inside a transaction the write may still be undone, so its table waits in the pending list
    // until the outermost commit.
    QStringList& tables = depth_ > 0 ? pendingUpdates_ : updated_;
    if (!tables.contains(table)) {
        tables.append(table);
    }
}

void DatabaseSession::begin() {
    if (depth_ == 0) {
        customStatement(QStringLiteral("BEGIN"));
    } else {
        customStatement(QStringLiteral("SAVEPOINT s%1").arg(depth_));
    }
    // Raised only after the statement succeeded: if it throws, the depth still matches SQLite, and
    // transaction() has not yet entered the block that rolls back.
    ++depth_;
}

void DatabaseSession::commit() {
    if (depth_ > 1) {
        // Lowered first so that the number matches the one begin used: the savepoint opened at
        // depth 1 is s1 and is released as s1. The pending tables stay pending, since the outer
        // transaction can still fail.
        --depth_;
        customStatement(QStringLiteral("RELEASE s%1").arg(depth_));
        return;
    }
    try {
        customStatement(QStringLiteral("COMMIT"));
    } catch (...) {
        // The depth is still 1 here, so this takes the outermost branch. transaction() calls
        // commit outside its own try block, so the rollback does not run twice.
        rollback();
        throw;
    }
    depth_ = 0;
    for (const QString& table : std::as_const(pendingUpdates_)) {
        if (!updated_.contains(table)) {
            updated_.append(table);
        }
    }
    pendingUpdates_.clear();
}

void DatabaseSession::rollback() {
    --depth_;
    if (depth_ > 0) {
        customStatement(QStringLiteral("ROLLBACK TO s%1").arg(depth_));
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it, so the
        // name can be used again.
        customStatement(QStringLiteral("RELEASE s%1").arg(depth_));
        return;
    }
    pendingUpdates_.clear();
    try {
        // A failure here is swallowed so that the caller can rethrow the error that led to the
        // rollback.
        connection_.execute(QStringLiteral("ROLLBACK"));
    } catch (const SqliteException&) {
        // SQLite may already have ended the transaction after the failure.
    }
}

// Both numbers are needed: total_changes() counts only this connection's rows, while data_version
// moves only for commits made by other connections.
WriteMark DatabaseSession::writeMark() {
    WriteMark mark;
    forEachRow(QStringLiteral("SELECT total_changes()"), {},
               [&mark](const SqliteStatement& row) { mark.ownChanges = std::get<qint64>(row.column(0)); });
    forEachRow(QStringLiteral("PRAGMA data_version"), {},
               [&mark](const SqliteStatement& row) { mark.dataVersion = std::get<qint64>(row.column(0)); });
    return mark;
}

int DatabaseSession::userVersion() {
    return int(std::get<qint64>(customSelect(QStringLiteral("PRAGMA user_version")).rows.front().front()));
}

void DatabaseSession::setUserVersion(int version) {
    customStatement(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Hands the list over and leaves it empty, so each change is reported once; tables of a
// transaction still open are not in it.
QStringList DatabaseSession::takeUpdatedTables() { return std::exchange(updated_, {}); }

}  // namespace verdane
