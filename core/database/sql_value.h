#pragma once
// Values that travel between the UI thread and the database worker: bound
// arguments and result rows. Plain data, safe to hand across threads.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace verdane {

// Text that is already UTF-8 (a JSON encoder's output, say), bound to SQLite as
// it is: a large document is neither widened to UTF-16 nor encoded again. It is
// stored as TEXT exactly like a QString holding the same characters. Only for
// bound arguments; results always give texts as QString.
struct SqlUtf8 {
    std::string bytes;
    bool operator==(const SqlUtf8&) const = default;
};

using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, SqlUtf8>;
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
