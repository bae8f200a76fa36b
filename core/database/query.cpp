/*
 * Builds SQL conditions in which the bound arguments stand in the same order as their
 * placeholders.
 */
#include "core/database/query.h"

#include "core/database/table_info.h"

namespace verdane {

Condition equals(std::string_view column, SqlValue value) {
    QString sql;
    // Room for the four characters of " = ?" and two quotes.
    sql.reserve(qsizetype(column.size()) + 6);
    appendQuoted(sql, column);
    sql += QStringLiteral(" = ?");
    return {std::move(sql), {std::move(value)}};
}

Condition isIn(std::string_view column, const SqlArgs& values) {
    // The constant 0 is false for every row.
    if (values.empty()) {
        return {QStringLiteral("0"), {}};
    }
    QString marks = QStringLiteral("?");
    for (std::size_t i = 1; i < values.size(); ++i) {
        marks += QStringLiteral(", ?");
    }
    return {quoted(column) + QStringLiteral(" IN (") + marks + QLatin1Char(')'), values};
}

Condition operator&&(const Condition& left, const Condition& right) {
    // An empty condition means every row, so the other side alone is the result.
    if (left.isEmpty()) {
        return right;
    }
    if (right.isEmpty()) {
        return left;
    }
    // The parentheses keep an OR inside one side from regrouping with the AND.
    Condition both{QLatin1Char('(') + left.sql + QStringLiteral(") AND (") + right.sql + QLatin1Char(')'), left.args};
    both.args.insert(both.args.end(), right.args.begin(), right.args.end());
    return both;
}

}  // namespace verdane
