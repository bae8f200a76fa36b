#include "core/database/sqlite_connection.h"

#include "core/database/database_errors.h"
#include "core/platform/private_files.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>

namespace verdane {
namespace {

// SQLite's allocation statistics take a global lock on every allocation; nothing
// reads them. The setting only takes before SQLite initialises, so the first
// connection sets it.
void configureSqliteOnce() {
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// Bound-text buffers above this keep only their text's size between bindings, so
// kept statements hold little more than the texts SQLite would have copied.
constexpr qsizetype keptCapacity = 4 * 1024;

// SQLITE_FULL, or an I/O error whose system error is a full disk (a write or
// sync of the write-ahead log, for example).
bool diskFull(sqlite3* db, int code) {
    return (code & 0xff) == SQLITE_FULL ||
           ((code & 0xff) == SQLITE_IOERR && db != nullptr && sqlite3_system_errno(db) == ENOSPC);
}

[[noreturn]] void throwFailure(sqlite3* db, int code, const QString& message, const QString& sql) {
    if (diskFull(db, code)) {
        throw DiskFullException(code, sql);
    }
    throw SqliteException(code, message, sql);
}

}  // namespace

void throwSqliteError(sqlite3* db, int code, const QString& sql) {
    throwFailure(db, code, QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)), sql);
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : db_(db), sql_(sql) {
    const QByteArray text = sql.toUtf8();
    const int code =
        sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throwSqliteError(db, code, sql);
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

void SqliteStatement::bind(const SqlArgs& args) {
    reset();
    for (int i = 0; i < int(args.size()); ++i) {
        bindAt(i + 1, args[std::size_t(i)]);
    }
}

void SqliteStatement::reset() {
    if (statement_ == nullptr) {
        return;  // empty SQL text: nothing to run
    }
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void SqliteStatement::bindAt(int position, const SqlValue& value) {
    if (statement_ == nullptr) {
        return;
    }
    if (position < 1 || position > sqlite3_bind_parameter_count(statement_)) {
        throwSqliteError(nullptr, SQLITE_RANGE, sql_);
    }
    int code = SQLITE_OK;
    if (const auto* number = std::get_if<qint64>(&value)) {
        code = sqlite3_bind_int64(statement_, position, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
        code = sqlite3_bind_double(statement_, position, *real);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        if (std::size_t(position) > texts_.size()) {
            texts_.resize(std::size_t(position));
        }
        // Refilled in place: the buffer keeps its capacity from one binding to the next.
        QByteArray& utf8 = texts_[std::size_t(position - 1)];
        utf8.resize(utf8_.requiredSpace(text->size()));
        char* const end = utf8_.appendToBuffer(utf8.data(), *text);
        utf8.resize(end - utf8.constData());
        if (utf8.capacity() > keptCapacity) {
            utf8.squeeze();
        }
        code = sqlite3_bind_text(statement_, position, utf8.isEmpty() ? "" : utf8.constData(), int(utf8.size()),
                                 SQLITE_STATIC);
    } else if (const auto* utf8 = std::get_if<SqlUtf8>(&value)) {
        // Bound in place: the caller's value outlives the statement's run, and
        // the next binding or reset replaces the pointer before any later run.
        code = sqlite3_bind_text64(statement_, position, utf8->bytes.data(), sqlite3_uint64(utf8->bytes.size()),
                                   SQLITE_STATIC, SQLITE_UTF8);
    } else {
        code = sqlite3_bind_null(statement_, position);
    }
    if (code != SQLITE_OK) {
        throwSqliteError(db_, code, sql_);
    }
}

bool SqliteStatement::step() {
    if (statement_ == nullptr) {
        return false;
    }
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        sqlite3_reset(statement_);
        return false;
    }
    sqlite3_reset(statement_);
    throwSqliteError(db_, code, sql_);
}

int SqliteStatement::columnCount() const { return statement_ == nullptr ? 0 : sqlite3_column_count(statement_); }

QString SqliteStatement::columnName(int index) const {
    return QString::fromUtf8(sqlite3_column_name(statement_, index));
}

std::string_view SqliteStatement::columnNameUtf8(int index) const {
    const char* name = sqlite3_column_name(statement_, index);
    return name != nullptr ? std::string_view(name) : std::string_view();
}

SqlValue SqliteStatement::column(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(statement_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_, index);
        case SQLITE_NULL:
            return nullptr;
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
            return QString::fromUtf8(text, sqlite3_column_bytes(statement_, index));
        }
    }
}

std::string_view SqliteStatement::columnUtf8(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    return text != nullptr ? std::string_view(text, std::size_t(sqlite3_column_bytes(statement_, index)))
                           : std::string_view();
}

SqliteConnection::SqliteConnection(const QString& path) {
    configureSqliteOnce();
    const QByteArray name = path.toUtf8();
    // A connection is used by one thread at a time (its database worker), so it needs no lock of its own.
    const int code = sqlite3_open_v2(name.constData(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString message = QString::fromUtf8(db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteException(code, message + QStringLiteral(" (") + path + QLatin1Char(')'));
    }
    sqlite3_extended_result_codes(db_, 1);
    // The records are the user's alone. SQLite gives its log and journal files
    // the database file's mode, so this comes before the first of them is made;
    // the side files an earlier run left are fixed as well.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        keepPrivate(path + QLatin1String(suffix));
    }
    // Deleted content is overwritten only where that costs no extra write. The
    // system library overwrites every freed page by default, so removing a
    // 2 MiB document (a file import's journal record) journalled, wrote and
    // synced 4 MiB of zeros.
    // The page cache holds a transaction that writes a document of a few MiB,
    // which would otherwise spill to the file, and sync, before its commit.
    // Synchronous FULL: a committed transaction survives a power loss.
    execute(QStringLiteral("PRAGMA secure_delete = FAST; PRAGMA cache_size = -8192; PRAGMA synchronous = FULL"));
}

// A commit appends its pages to the write-ahead log and syncs that one file,
// still before it returns. With a rollback journal every transaction created,
// synced and deleted a journal file beside the database's own sync.
void SqliteConnection::useWriteAheadLog() { execute(QStringLiteral("PRAGMA journal_mode = WAL")); }

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::execute(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    char* error = nullptr;
    const int code = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        const QString message = QString::fromUtf8(error != nullptr ? error : sqlite3_errstr(code));
        sqlite3_free(error);
        throwFailure(db_, code, message, sql);
    }
}

qint64 SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteConnection::changes() const { return sqlite3_changes(db_); }

}  // namespace verdane
