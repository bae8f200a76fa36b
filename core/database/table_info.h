#pragma once
// The runtime description of one table: its columns in declared order, its
// primary key, its SQL definition and the validation run before every write.
#include "core/database/column.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace verdane {

struct ColumnValue {
    const ColumnInfo* column;
    SqlValue value;
};
// The values of one write, in declared column order.
using ColumnValues = std::vector<ColumnValue>;

class TableInfo {
public:
    TableInfo(std::string_view sqlName, std::vector<ColumnInfo> columns, std::vector<std::string_view> primaryKey);

    const QString& sqlName() const { return sqlName_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    const QStringList& primaryKey() const { return primaryKey_; }
    const ColumnInfo* column(QStringView sqlName) const;
    // NOT NULL, no default, and not a key that SQLite assigns itself.
    bool isRequired(const ColumnInfo& column) const;

    // "CREATE TABLE IF NOT EXISTS ..." under the given name (the SQL name by default).
    QString createTableSql(const QString& name = {}) const;
    QString columnDefinition(const ColumnInfo& column) const;

    // Refuses the write with one InvalidDataException naming every failed field.
    void validate(const ColumnValues& values, bool isInsert) const;

    // Values addressed by SQL column name, for writes that have no companion.
    ColumnValues values(std::initializer_list<std::pair<std::string_view, SqlValue>> values) const;

private:
    QString sqlName_;
    std::vector<ColumnInfo> columns_;
    QStringList primaryKey_;
    // Per column, in declared order: worked out once for the validation before every write.
    std::vector<bool> required_;
    QStringList fieldNames_;
};

QString quoted(QStringView identifier);
QString quoted(std::string_view identifier);
// Appends "identifier" to SQL being built.
void appendQuoted(QString& sql, QStringView identifier);
void appendQuoted(QString& sql, std::string_view identifier);

}  // namespace verdane
