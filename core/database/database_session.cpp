#include "core/database/database_session.h"

#include "core/database/database_errors.h"

namespace verdane {
namespace {

constexpr std::size_t statementCacheLimit = 256;

QString columnList(const ColumnValues& values) {
    QStringList names;
    for (const ColumnValue& value : values) {
        names << quoted(value.column->sqlName);
    }
    return names.join(QStringLiteral(", "));
}

QString placeholders(std::size_t count) {
    QString marks;
    marks.reserve(qsizetype(count * 3));
    for (std::size_t i = 0; i < count; ++i) {
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    return marks;
}

SqlArgs valuesOnly(const ColumnValues& values) {
    SqlArgs args;
    args.reserve(values.size());
    for (const ColumnValue& value : values) {
        args.push_back(value.value);
    }
    return args;
}

QString whereClause(const Condition& condition) {
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.sql;
}

}  // namespace

const SqlValue& SqlRows::at(std::size_t row, const QString& column) const {
    const int index = columnIndex(column);
    if (index < 0) {
        throw StateError(QStringLiteral("The result has no column ") + column);
    }
    return rows.at(row).at(std::size_t(index));
}

DatabaseSession::DatabaseSession(SqliteConnection& connection) : connection_(connection) {}

DatabaseSession::~DatabaseSession() = default;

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
    SqlRows result;
    const int columns = statement.columnCount();
    for (int i = 0; i < columns; ++i) {
        result.columns << statement.columnName(i);
    }
    while (statement.step()) {
        std::vector<SqlValue> row;
        row.reserve(std::size_t(columns));
        for (int i = 0; i < columns; ++i) {
            row.push_back(statement.column(i));
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

int DatabaseSession::customStatement(const QString& sql, const SqlArgs& args, const QStringList& updates) {
    SqliteStatement& statement = prepared(sql);
    statement.bind(args);
    while (statement.step()) {
    }
    for (const QString& table : updates) {
        noteWrite(table);
    }
    return connection_.changes();
}

qint64 DatabaseSession::insert(const TableBase& table, const ColumnValues& values, InsertMode mode) {
    table.info().validate(values, true);
    SqliteStatement& statement = writeStatement(table, WriteKind(int(mode)), values);
    statement.bind(valuesOnly(values));
    while (statement.step()) {
    }
    noteWrite(table.sqlName());
    return connection_.lastInsertRowId();
}

void DatabaseSession::upsert(const TableBase& table, const ColumnValues& values) {
    table.info().validate(values, true);
    SqliteStatement& statement = writeStatement(table, WriteKind::upsert, values);
    statement.bind(valuesOnly(values));
    while (statement.step()) {
    }
    noteWrite(table.sqlName());
}

SqliteStatement& DatabaseSession::writeStatement(const TableBase& table, WriteKind kind, const ColumnValues& values) {
    const auto& columns = table.info().columns();
    if (table.aliasedName() != table.sqlName() || columns.size() > 64) {
        return prepared(writeSql(table, kind, values));
    }
    quint64 mask = 0;
    for (const ColumnValue& value : values) {
        mask |= quint64(1) << (value.column - columns.data());
    }
    const WriteKey key{&table.info(), kind, mask};
    auto found = writeStatements_.find(key);
    if (found == writeStatements_.end()) {
        auto statement = std::make_unique<SqliteStatement>(connection_.handle(), writeSql(table, kind, values));
        found = writeStatements_.emplace(key, std::move(statement)).first;
    }
    return *found->second;
}

QString DatabaseSession::writeSql(const TableBase& table, WriteKind kind, const ColumnValues& values) const {
    static const QString verbs[] = {QStringLiteral("INSERT"), QStringLiteral("INSERT OR IGNORE"),
                                    QStringLiteral("INSERT OR REPLACE"), QStringLiteral("INSERT")};
    const QString into = verbs[int(kind)] + QStringLiteral(" INTO ") + quoted(QStringView(table.aliasedName()));
    if (values.empty()) {
        return into + QStringLiteral(" DEFAULT VALUES");
    }
    QString sql = into + QStringLiteral(" (") + columnList(values) + QStringLiteral(") VALUES (") +
                  placeholders(values.size()) + QLatin1Char(')');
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
        if (!keys.contains(qt(value.column->sqlName))) {
            const QString name = quoted(value.column->sqlName);
            assignments << name + QStringLiteral(" = excluded.") + name;
        }
    }
    const QString action = assignments.isEmpty() ? QStringLiteral("NOTHING")
                                                 : QStringLiteral("UPDATE SET ") + assignments.join(QStringLiteral(", "));
    return sql + QStringLiteral(" ON CONFLICT (") + keyNames.join(QStringLiteral(", ")) + QStringLiteral(") DO ") + action;
}

int DatabaseSession::update(const TableBase& table, const ColumnValues& values, const Condition& condition) {
    table.info().validate(values, false);
    if (values.empty()) {
        return 0;
    }
    QStringList assignments;
    for (const ColumnValue& value : values) {
        assignments << quoted(value.column->sqlName) + QStringLiteral(" = ?");
    }
    SqlArgs args = valuesOnly(values);
    args.insert(args.end(), condition.args.begin(), condition.args.end());
    const QString sql = QStringLiteral("UPDATE ") + quoted(QStringView(table.aliasedName())) + QStringLiteral(" SET ") +
                        assignments.join(QStringLiteral(", ")) + whereClause(condition);
    return customStatement(sql, args, {table.sqlName()});
}

int DatabaseSession::remove(const TableBase& table, const Condition& condition) {
    const QString sql = QStringLiteral("DELETE FROM ") + quoted(QStringView(table.aliasedName())) + whereClause(condition);
    return customStatement(sql, condition.args, {table.sqlName()});
}

qint64 DatabaseSession::count(const TableBase& table, const Condition& condition) {
    const SqlRows rows = customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(QStringView(table.aliasedName())) +
                                          whereClause(condition),
                                      condition.args);
    return std::get<qint64>(rows.rows.front().front());
}

QString DatabaseSession::selectSql(const TableBase& table, const Query& query) const {
    QString sql = QStringLiteral("SELECT * FROM ") + quoted(QStringView(table.aliasedName())) + whereClause(query.where);
    if (!query.orderBy.isEmpty()) {
        sql += QStringLiteral(" ORDER BY ") + query.orderBy;
    }
    if (query.limit) {
        sql += QStringLiteral(" LIMIT ?");
        if (query.offset) {
            sql += QStringLiteral(" OFFSET ?");
        }
    }
    return sql;
}

SqlArgs DatabaseSession::queryArgs(const Query& query) {
    SqlArgs args = query.where.args;
    if (query.limit) {
        args.push_back(*query.limit);
        if (query.offset) {
            args.push_back(*query.offset);
        }
    }
    return args;
}

void DatabaseSession::noteWrite(const QString& table) {
    if (depth_ > 0) {
        pendingUpdates_.insert(table);
    } else {
        updated_.insert(table);
    }
}

void DatabaseSession::begin() {
    if (depth_ == 0) {
        customStatement(QStringLiteral("BEGIN"));
    } else {
        customStatement(QStringLiteral("SAVEPOINT s%1").arg(depth_));
    }
    ++depth_;
}

void DatabaseSession::commit() {
    if (depth_ > 1) {
        --depth_;
        customStatement(QStringLiteral("RELEASE s%1").arg(depth_));
        return;
    }
    try {
        customStatement(QStringLiteral("COMMIT"));
    } catch (...) {
        rollback();
        throw;
    }
    depth_ = 0;
    updated_.unite(pendingUpdates_);
    pendingUpdates_.clear();
}

void DatabaseSession::rollback() {
    --depth_;
    if (depth_ > 0) {
        customStatement(QStringLiteral("ROLLBACK TO s%1").arg(depth_));
        customStatement(QStringLiteral("RELEASE s%1").arg(depth_));
        return;
    }
    pendingUpdates_.clear();
    try {
        connection_.execute(QStringLiteral("ROLLBACK"));
    } catch (const SqliteException&) {
        // SQLite may already have ended the transaction after the failure.
    }
}

int DatabaseSession::userVersion() {
    return int(std::get<qint64>(customSelect(QStringLiteral("PRAGMA user_version")).rows.front().front()));
}

void DatabaseSession::setUserVersion(int version) {
    customStatement(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

QStringList DatabaseSession::takeUpdatedTables() {
    QStringList tables(updated_.begin(), updated_.end());
    updated_.clear();
    return tables;
}

}  // namespace verdane
