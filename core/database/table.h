#pragma once
// The one pattern every table follows. A table declares, once, its columns as
// a tuple that ties each column declaration to a field of its row struct and,
// where the client writes the table, to a holder of its companion struct:
//
//   struct ActionsTable : Table<ActionsTable, ActionEntity, ActionsTableCompanion> {
//       static constexpr std::string_view tableName = "actions";
//       static constexpr std::array<std::string_view, 1> primaryKey{"action_id"};
//       static constexpr auto columns = std::make_tuple(
//           column(&ActionEntity::actionId, &ActionsTableCompanion::actionId, textColumn("action_id", "actionId")),
//           ...);
//   };
//
// Row mapping, column maps, the JSON and printable forms and hashing are derived
// from that tuple; the row struct's field types are checked against it when rows
// are built.
#include "core/database/table_info.h"

#include <tuple>
#include <utility>

namespace verdane {

class AppDatabase;

struct NoCompanion {};

template <typename Row, typename Companion, typename T>
struct Column {
    using Type = T;
    T Row::*field;
    Value<T> Companion::*holder;
    ColumnInfo columnInfo;
};

template <typename Row, typename T>
constexpr Column<Row, NoCompanion, T> column(T Row::*field, ColumnInfo columnInfo) {
    return {field, nullptr, columnInfo};
}
template <typename Row, typename Companion, typename T>
constexpr Column<Row, Companion, T> column(T Row::*field, Value<T> Companion::*holder, ColumnInfo columnInfo) {
    return {field, holder, columnInfo};
}

// What every table object offers without knowing its row type.
class TableBase {
public:
    TableBase(const AppDatabase* database, const TableInfo& info, QString alias)
        : database_(database), info_(&info), alias_(std::move(alias)) {}
    virtual ~TableBase() = default;

    const AppDatabase* database() const { return database_; }
    const TableInfo& info() const { return *info_; }
    const QString& sqlName() const { return info_->sqlName(); }
    // The alias when one is set, else the SQL name: the name used in statements.
    const QString& aliasedName() const { return alias_.isEmpty() ? info_->sqlName() : alias_; }

private:
    const AppDatabase* database_ = nullptr;
    const TableInfo* info_ = nullptr;
    QString alias_;
};

template <typename Derived, typename RowType, typename CompanionType = NoCompanion>
class Table : public TableBase {
public:
    using Row = RowType;
    using Companion = CompanionType;

    explicit Table(const AppDatabase* database = nullptr, QString alias = {})
        : TableBase(database, schema(), std::move(alias)) {}

    static const TableInfo& schema() {
        static const TableInfo info = [] {
            std::vector<ColumnInfo> columnInfos;
            std::apply([&](const auto&... c) { (columnInfos.push_back(c.columnInfo), ...); }, Derived::columns);
            return TableInfo(Derived::tableName, std::move(columnInfos),
                             std::vector<std::string_view>(Derived::primaryKey.begin(), Derived::primaryKey.end()));
        }();
        return info;
    }

    // A copy under another name (used for "excluded" in upserts).
    Derived alias(QString name) const { return Derived(database(), std::move(name)); }

    // Positions of this table's columns in a result, found by name (prefix "p." when given).
    std::vector<int> columnIndexes(const SqlRows& rows, const QString& prefix = {}) const {
        std::vector<int> indexes;
        const auto& columnInfos = schema().columns();
        indexes.reserve(columnInfos.size());
        for (const ColumnInfo& columnInfo : columnInfos) {
            const QString key =
                prefix.isEmpty() ? qt(columnInfo.sqlName) : prefix + QLatin1Char('.') + qt(columnInfo.sqlName);
            indexes.push_back(rows.columnIndex(key));
        }
        return indexes;
    }

    // Positions of this table's columns among `count` result columns, the name
    // of the i-th given by `nameOf(i)` as UTF-8; -1 for a column the result lacks.
    template <typename NameOf>
    static std::vector<int> columnIndexesOf(int count, NameOf&& nameOf) {
        const auto& columnInfos = schema().columns();
        std::vector<int> indexes;
        indexes.reserve(columnInfos.size());
        for (std::size_t i = 0; i < columnInfos.size(); ++i) {
            const std::string_view name = columnInfos[i].sqlName;
            // "SELECT *" gives the declared order unless the table was rebuilt.
            int found = int(i) < count && nameOf(int(i)) == name ? int(i) : -1;
            for (int j = 0; found < 0 && j < count; ++j) {
                if (nameOf(j) == name) {
                    found = j;
                }
            }
            indexes.push_back(found);
        }
        return indexes;
    }

    // The row from `current`, anything whose `column(i)` gives the i-th result
    // column's value (a statement's current row): texts are moved into the row.
    template <typename Current>
    static Row readRow(const Current& current, const std::vector<int>& indexes) {
        return readFrom(current, indexes, std::make_index_sequence<std::tuple_size_v<decltype(Derived::columns)>>{});
    }

    Row mapRow(const std::vector<SqlValue>& values, const std::vector<int>& indexes) const {
        return build(values, indexes, std::make_index_sequence<std::tuple_size_v<decltype(Derived::columns)>>{});
    }
    Row mapRow(const SqlRows& rows, std::size_t index, const QString& prefix = {}) const {
        return mapRow(rows.rows[index], columnIndexes(rows, prefix));
    }
    std::vector<Row> mapRows(const SqlRows& rows, const QString& prefix = {}) const {
        const std::vector<int> indexes = columnIndexes(rows, prefix);
        std::vector<Row> result;
        result.reserve(rows.rows.size());
        for (const auto& values : rows.rows) {
            result.push_back(mapRow(values, indexes));
        }
        return result;
    }

    // Every NOT NULL column, and every NULL column that has a value.
    static ColumnValues valuesOf(const Row& row) {
        ColumnValues values;
        values.reserve(schema().columns().size());
        forEachColumn([&](const auto& c, const ColumnInfo& columnInfo) {
            SqlValue value = Codec<typename std::remove_cvref_t<decltype(c)>::Type>::toSql(row.*(c.field));
            if (!columnInfo.nullable || !isNull(value)) {
                values.push_back({&columnInfo, std::move(value)});
            }
        });
        return values;
    }

    // Every present holder; a present holder without a value maps to NULL.
    static ColumnValues valuesOf(const Companion& companion) requires(!std::is_same_v<Companion, NoCompanion>) {
        ColumnValues values;
        values.reserve(schema().columns().size());
        forEachColumn([&](const auto& c, const ColumnInfo& columnInfo) {
            const auto& holder = companion.*(c.holder);
            if (holder.present()) {
                values.push_back(
                    {&columnInfo, Codec<typename std::remove_cvref_t<decltype(c)>::Type>::toSql(holder.value())});
            }
        });
        return values;
    }

    // Calls f(column, columnInfo) for every column in declared order.
    template <typename F>
    static void forEachColumn(F&& f) {
        const auto& columnInfos = schema().columns();
        std::size_t i = 0;
        std::apply([&](const auto&... c) { (f(c, columnInfos[i++]), ...); }, Derived::columns);
    }

private:
    template <typename C>
    static typename C::Type read(const C& c, const std::vector<SqlValue>& values, int index) {
        static const SqlValue missing = nullptr;
        return Codec<typename C::Type>::fromSql(index < 0 ? missing : values[std::size_t(index)], c.columnInfo);
    }
    template <typename C, typename Current>
    static typename C::Type take(const C& c, const Current& current, int index) {
        using T = typename C::Type;
        if (index < 0) {
            static const SqlValue missing = nullptr;
            return Codec<T>::fromSql(missing, c.columnInfo);
        }
        SqlValue value = current.column(index);
        if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, OptText>) {
            if (auto* text = std::get_if<QString>(&value)) {
                return T(std::move(*text));
            }
        }
        return Codec<T>::fromSql(value, c.columnInfo);
    }
    template <typename Current, std::size_t... I>
    static Row readFrom(const Current& current, const std::vector<int>& indexes, std::index_sequence<I...>) {
        return Row{take(std::get<I>(Derived::columns), current, indexes[I])...};
    }
    template <std::size_t... I>
    static Row build(const std::vector<SqlValue>& values, const std::vector<int>& indexes, std::index_sequence<I...>) {
        return Row{read(std::get<I>(Derived::columns), values, indexes[I])...};
    }
};

template <typename R>
concept TableRow = requires {
    typename R::Table;
}
&&std::is_same_v<R, typename R::Table::Row>;
template <typename C>
concept TableCompanion = requires {
    typename C::Table;
}
&&std::is_same_v<C, typename C::Table::Companion>;

// The column map of a row or a companion.
template <typename V>
requires(TableRow<V> || TableCompanion<V>) ColumnValues columnMap(const V& value) { return V::Table::valuesOf(value); }

// The JSON form: field names in declared order; times as epoch milliseconds, enums as indexes.
template <TableRow R>
Json toJson(const R& row) {
    Json json = Json::object();
    R::Table::forEachColumn([&](const auto& c, const ColumnInfo& columnInfo) {
        if (!columnInfo.secret) {
            json[std::string(columnInfo.fieldName)] =
                Codec<typename std::remove_cvref_t<decltype(c)>::Type>::toJson(row.*(c.field));
        }
    });
    return json;
}

// "ActionEntity(actionId: a1, title: ...)"
template <TableRow R>
QString toPrintable(const R& row) {
    QStringList parts;
    R::Table::forEachColumn([&](const auto& c, const ColumnInfo& columnInfo) {
        if (!columnInfo.secret) {
            parts << qt(columnInfo.fieldName) + QStringLiteral(": ") +
                         Codec<typename std::remove_cvref_t<decltype(c)>::Type>::print(row.*(c.field));
        }
    });
    return qt(R::Table::rowClassName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <typename T>
QString printHolder(const Value<T>& holder) {
    return holder.present() ? QStringLiteral("Value(") + Codec<T>::print(holder.value()) + QLatin1Char(')')
                            : QStringLiteral("Value.absent()");
}

template <TableCompanion C>
QString toPrintable(const C& companion) {
    QStringList parts;
    C::Table::forEachColumn([&](const auto& c, const ColumnInfo& columnInfo) {
        parts << qt(columnInfo.fieldName) + QStringLiteral(": ") + printHolder(companion.*(c.holder));
    });
    if constexpr (requires { companion.rowid; }) {
        parts << QStringLiteral("rowid: ") + printHolder(companion.rowid);
    }
    return qt(C::Table::companionClassName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Combines every field in declared order (secret fields included).
template <TableRow R>
size_t qHash(const R& row, size_t seed = 0) {
    R::Table::forEachColumn([&](const auto& c, const ColumnInfo&) {
        seed = Codec<typename std::remove_cvref_t<decltype(c)>::Type>::hash(row.*(c.field), seed) ^
               (seed * 31 + 0x9e3779b9);
    });
    return seed;
}

}  // namespace verdane
