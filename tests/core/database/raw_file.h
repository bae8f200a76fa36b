#pragma once
// Fixture files written and inspected with the SQLite C API directly, so that
// the checks do not go through the layer under test.
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace verdane::test {

class RawFile {
public:
    explicit RawFile(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot open fixture file");
        }
    }
    ~RawFile() { sqlite3_close(db_); }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    void exec(const QString& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error != nullptr ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + " in " + sql.toStdString());
        }
    }
    // Every value of the result's first column (or the one at `index`), as text ("NULL" for NULL).
    QStringList column(const QString& sql, int index = 0) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql.toStdString());
        }
        QStringList values;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
            values << (text == nullptr ? QStringLiteral("NULL") : QString::fromUtf8(text));
        }
        sqlite3_finalize(statement);
        return values;
    }
    QString value(const QString& sql) {
        const QStringList values = column(sql);
        return values.isEmpty() ? QString() : values.front();
    }
    // The steps of the plan SQLite picks for `sql`, one detail text each.
    QStringList queryPlan(const QString& sql) { return column(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, 3); }
    qint64 number(const QString& sql) { return value(sql).toLongLong(); }
    int userVersion() { return int(number(QStringLiteral("PRAGMA user_version"))); }
    QStringList columnsOf(const QString& table) {
        return column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }
    QStringList tables() {
        return column(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY rowid"));
    }
    QStringList indexes() {
        return column(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY rowid"));
    }
    // The whole stored schema, for comparing two files.
    QStringList schema() {
        return column(
            QStringLiteral("SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY name"));
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace verdane::test
