#pragma once
// Values that travel between the UI thread and the database worker: bound
// arguments and result rows. Plain data, safe to hand across threads.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

namespace verdane {

using SqlValue = std::variant<std::nullptr_t, qint64, double, QString>;
using SqlArgs = std::vector<SqlValue>;

inline bool isNull(const SqlValue& value) { return std::holds_alternative<std::nullptr_t>(value); }

// The rows of one result: the column names once, then one value list per row.
struct SqlRows {
    QStringList columns;
    std::vector<std::vector<SqlValue>> rows;

    int columnIndex(const QString& name) const { return int(columns.indexOf(name)); }
    // The value of a named column in one row; throws StateError when the column is missing.
    const SqlValue& at(std::size_t row, const QString& column) const;
};

}  // namespace verdane
