/*
 * Turns column descriptions into SQL and checks the values of a write against them. The
 * constructor works out, per column, the field name and whether an insert must supply it;
 * validate() reads both lists by position, in step with columns_. createTableSql() joins what
 * columnDefinition() yields for each column. A ColumnValue points at its ColumnInfo, so values()
 * hands out addresses inside columns_, and validate() turns such addresses back into positions.
 */
#include "core/database/table_info.h"

#include "core/database/database_errors.h"

#include <QVarLengthArray>

#include <algorithm>
#include <functional>

namespace verdane {
namespace {

QString sqlType(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::text:
            return QStringLiteral("TEXT");
        case ColumnKind::real:
            return QStringLiteral("REAL");
        case ColumnKind::integer:
        case ColumnKind::boolean:
        case ColumnKind::time:
        case ColumnKind::enumeration:
            return QStringLiteral("INTEGER");
    }
    return {};
}

}  // namespace

void appendQuoted(QString& sql, QStringView identifier) {
    sql += QLatin1Char('"');
    sql += identifier;
    sql += QLatin1Char('"');
}

void appendQuoted(QString& sql, std::string_view identifier) {
    // Plain ASCII is the same in Latin-1 and UTF-8, so it can be appended without a temporary
    // QString. Other names must be decoded first: read as Latin-1, the two UTF-8 bytes of "é"
    // would become two characters.
    const bool ascii = std::all_of(identifier.begin(), identifier.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii) {
        appendQuoted(sql, QStringView(qt(identifier)));
        return;
    }
    sql += QLatin1Char('"');
    sql += QLatin1StringView(identifier.data(), qsizetype(identifier.size()));
    sql += QLatin1Char('"');
}

QString quoted(QStringView identifier) {
    QString sql;
    sql.reserve(identifier.size() + 2);
    appendQuoted(sql, identifier);
    return sql;
}

QString quoted(std::string_view identifier) {
    QString sql;
    sql.reserve(qsizetype(identifier.size()) + 2);
    appendQuoted(sql, identifier);
    return sql;
}

// The reason completes the sentence begun here, so callers pass a phrase such as "is not a
// number".
[[noreturn]] void throwUnreadable(const ColumnInfo& column, const char* reason) {
    throw UnreadableRowException(
        QStringLiteral("The column %1 of a stored row %2").arg(qt(column.sqlName), QString::fromLatin1(reason)));
}

// 17 significant digits are enough to tell any two doubles apart. A whole number gets ".0", so 3
// prints as "3.0", while "1e+20" is left alone; the test for 'n' keeps "nan" and "inf" unchanged.
QString Codec<double>::print(double v) {
    QString text = QString::number(v, 'g', 17);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

TableInfo::TableInfo(std::string_view sqlName, std::vector<ColumnInfo> columns,
                     std::vector<std::string_view> primaryKey)
    : sqlName_(qt(sqlName)), columns_(std::move(columns)) {
    for (std::string_view key : primaryKey) {
        primaryKey_ << qt(key);
    }
    // isRequired() reads primaryKey_, so the keys must be filled in before this loop.
    for (const ColumnInfo& column : columns_) {
        required_.push_back(isRequired(column));
        fieldNames_ << qt(column.fieldName);
    }
}

// Gives nullptr for an unknown name; otherwise the pointer leads into columns_ and lives as long
// as this TableInfo.
const ColumnInfo* TableInfo::column(QStringView sqlName) const {
    for (const ColumnInfo& column : columns_) {
        if (sqlName == qt(column.sqlName)) {
            return &column;
        }
    }
    return nullptr;
}

bool TableInfo::isRequired(const ColumnInfo& column) const {
    if (column.nullable || !column.defaultSql.empty() || column.autoIncrement()) {
        return false;
    }
    // SQLite treats a lone INTEGER primary key as the row id and assigns it when it is left out. A
    // text key or a part of a composite key gets no such value and stays required.
    const bool rowIdKey =
        column.kind == ColumnKind::integer && primaryKey_.size() == 1 && primaryKey_.front() == qt(column.sqlName);
    return !rowIdKey;
}

QString TableInfo::columnDefinition(const ColumnInfo& column) const {
    QString definition = quoted(column.sqlName) + QLatin1Char(' ') + sqlType(column.kind);
    definition += column.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (!column.defaultSql.empty()) {
        definition += column.defaultIsExpression ? QStringLiteral(" DEFAULT (%1)").arg(qt(column.defaultSql))
                                                 : QStringLiteral(" DEFAULT ") + qt(column.defaultSql);
    }
    // An explicit constraint takes the place of the 0-or-1 check, so a boolean column that has one
    // must spell out that check itself if it needs it.
    if (!column.constraint.empty()) {
        definition += QLatin1Char(' ') + qt(column.constraint);
    } else if (column.kind == ColumnKind::boolean) {
        definition += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted(column.sqlName));
    }
    return definition;
}

QString TableInfo::createTableSql(const QString& name) const {
    QStringList parts;
    bool autoIncrementKey = false;
    for (const ColumnInfo& column : columns_) {
        parts << columnDefinition(column);
        autoIncrementKey = autoIncrementKey || column.autoIncrement();
    }
    // AUTOINCREMENT is only allowed in the column's own PRIMARY KEY clause, and a table can have
    // just one primary key, so the table-level clause is left out then.
    if (!autoIncrementKey) {
        QStringList keys;
        for (const QString& key : primaryKey_) {
            keys << quoted(QStringView(key));
        }
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QStringLiteral(", ")));
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);")
        .arg(quoted(QStringView(name.isEmpty() ? sqlName_ : name)), parts.join(QStringLiteral(", ")));
}

void TableInfo::validate(const ColumnValues& values, bool isInsert) const {
    // The given value of each column, found by the column's place in this table.
    QVarLengthArray<const ColumnValue*, 32> given(qsizetype(columns_.size()), nullptr);
    // The built-in < gives no dependable order for pointers into different arrays; std::less does.
    // A value whose column belongs to another TableInfo falls outside the range and is ignored,
    // and of two values for one column the first is checked.
    const std::less<const ColumnInfo*> before;
    for (const ColumnValue& value : values) {
        if (!before(value.column, columns_.data()) && before(value.column, columns_.data() + columns_.size())) {
            const ColumnValue*& slot = given[value.column - columns_.data()];
            slot = slot == nullptr ? &value : slot;
        }
    }
    QStringList failures;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const ColumnInfo& column = columns_[i];
        // Enum columns are skipped even when missing; for them the NOT NULL in the table
        // definition still applies.
        if (column.kind == ColumnKind::enumeration) {
            continue;
        }
        const QString& field = fieldNames_[qsizetype(i)];
        if (given[qsizetype(i)] == nullptr) {
            if (isInsert && required_[i]) {
                failures << field + QStringLiteral(": this field is required, but missing");
            }
            continue;
        }
        const SqlValue& value = given[qsizetype(i)]->value;
        const auto* text = std::get_if<QString>(&value);
        const auto* utf8 = std::get_if<SqlUtf8>(&value);
        // Numbers and NULL have no length to check. UTF-8 text without bounds is passed over here
        // to spare decoding it just to count its units.
        if (text == nullptr && (utf8 == nullptr || (column.minUnits < 0 && column.maxUnits < 0))) {
            continue;
        }
        // Bounds count UTF-16 units, whichever form the text came in.
        const qsizetype length =
            text != nullptr ? text->size()
                            : QString::fromUtf8(utf8->bytes.data(), qsizetype(utf8->bytes.size())).size();
        // A negative bound means no bound, and both limits are inclusive: with a maximum of 50, 50
        // units pass and 51 fail. An emoji outside the basic plane counts as 2.
        if (column.minUnits >= 0 && length < column.minUnits) {
            failures
                << field +
                       QStringLiteral(": must be at least %1 characters long, was %2").arg(column.minUnits).arg(length);
        } else if (column.maxUnits >= 0 && length > column.maxUnits) {
            failures
                << field +
                       QStringLiteral(": must be at most %1 characters long, was %2").arg(column.maxUnits).arg(length);
        }
    }
    if (!failures.isEmpty()) {
        throw InvalidDataException(failures);
    }
}

ColumnValues TableInfo::values(std::initializer_list<std::pair<std::string_view, SqlValue>> values) const {
    ColumnValues result;
    // Looping over the columns on the outside puts the result in declared order, whatever order
    // the caller used.
    for (const ColumnInfo& column : columns_) {
        for (const auto& [name, value] : values) {
            if (name == column.sqlName) {
                result.push_back({&column, value});
            }
        }
    }
    // An unknown name matches no column and adds nothing: three values with one misspelt name give
    // a result of two, and the call throws.
    if (result.size() != values.size()) {
        throw ArgumentError(QStringLiteral("A value names a column that the table %1 does not have").arg(sqlName_));
    }
    return result;
}

}  // namespace verdane
