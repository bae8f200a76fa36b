#pragma once
// A thin RAII layer over the SQLite C API. Used only on the database worker.
#include "core/database/sql_value.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace verdane {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Resets the statement and binds the arguments to ?1 .. ?n.
    void bind(const SqlArgs& args);
    // Resets the statement and clears its arguments, for binding one at a time.
    void reset();
    // Binds ?position (from 1). Texts are kept in the statement's own buffers
    // until they are bound again, so SQLite does not copy them; UTF-8 text
    // (SqlUtf8) is bound where it lies and must live until the statement ran.
    void bindAt(int position, const SqlValue& value);
    // Advances; true when a row is ready. Throws SqliteException on failure.
    bool step();
    int columnCount() const;
    QString columnName(int index) const;
    // The column's name as SQLite gives it (UTF-8), valid until the statement is prepared again.
    std::string_view columnNameUtf8(int index) const;
    SqlValue column(int index) const;
    // The column's text as SQLite holds it (UTF-8), valid until the next step;
    // empty for NULL.
    std::string_view columnUtf8(int index) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    QString sql_;
    std::vector<QByteArray> texts_;  // UTF-8 of the bound texts, by position
    QStringEncoder utf8_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

class SqliteConnection {
public:
    // Opens (or creates) the file with SQLite's defaults. Throws SqliteException.
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return db_; }
    // Runs SQL without arguments (several statements allowed).
    void execute(const QString& sql);
    // Switches the file to the write-ahead log, which it keeps from then on.
    void useWriteAheadLog();
    qint64 lastInsertRowId() const;
    int changes() const;

private:
    sqlite3* db_ = nullptr;
};

[[noreturn]] void throwSqliteError(sqlite3* db, int code, const QString& sql);

}  // namespace verdane
