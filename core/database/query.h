#pragma once
// Conditions and queries: SQL text that the code writes as constants, with
// every value bound as a parameter.
#include "core/database/sql_value.h"

#include <QString>

#include <optional>
#include <string_view>

namespace verdane {

struct Condition {
    QString sql;  // empty: every row
    SqlArgs args;
    bool isEmpty() const { return sql.isEmpty(); }
};

// A constant condition with ? placeholders: where("user_id = ? AND type = ?", {userId, qint64(1)}).
inline Condition where(QString sql, SqlArgs args = {}) { return {std::move(sql), std::move(args)}; }
// "column = ?"
Condition equals(std::string_view column, SqlValue value);
// "column IN (?, ?, ...)"; an empty list matches no row.
Condition isIn(std::string_view column, const SqlArgs& values);
Condition operator&&(const Condition& left, const Condition& right);

struct Query {
    Condition where;
    QString orderBy;  // constant SQL, such as "timestamp DESC"
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

enum class InsertMode { insert, insertOrIgnore, insertOrReplace };

}  // namespace verdane
