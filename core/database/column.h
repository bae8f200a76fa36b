/*
 * Describes table columns as compile-time values and converts field values between C++, SQL, JSON
 * and printable text. A table builds each ColumnInfo with a factory such as textColumn and refines
 * it by chaining helpers. Codec picks the conversion from the C++ field type, and its fromSql
 * takes the ColumnInfo so that a bad cell can be reported against its column. Value sits beside
 * these and marks which fields a write includes.
 */
#pragma once
// Column declarations and the mapping of column kinds to SQL and C++ values.
#include "core/database/sql_value.h"
#include "core/json/json.h"
#include "core/platform/local_time.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace verdane {

// The codecs store boolean, time and enumeration fields as SQL integers, so those kinds differ
// from integer in how a cell is interpreted, not in how it is stored.
enum class ColumnKind { text, integer, real, boolean, time, enumeration };

// The current unix seconds, computed by SQLite.
inline constexpr std::string_view currentTimeSql = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)";

// One column as the table declares it. Built with the chaining helpers below:
//   text("title", "title").maxLength(255)
struct ColumnInfo {
    // The string views own nothing: the text behind them must outlive the ColumnInfo, as string
    // literals do.
    std::string_view sqlName;
    std::string_view fieldName;
    ColumnKind kind = ColumnKind::text;
    bool nullable = false;
    std::string_view defaultSql{};  // empty: no default
    // SQLite takes a literal after DEFAULT as it stands but requires parentheses around an
    // expression, so the two cases must be told apart.
    bool defaultIsExpression = false;
    std::string_view constraint{};
    // An astral character such as an emoji counts as two units, as in QString::size().
    int minUnits = -1;  // length bounds in UTF-16 code units; -1: none
    int maxUnits = -1;
    bool secret = false;  // left out of the JSON and printable forms

    // Each helper changes a copy and returns it, so chains work in constant expressions and a
    // shared base column stays as it was.
    constexpr ColumnInfo orNull() const {
        auto c = *this;
        c.nullable = true;
        return c;
    }
    // Leaves defaultIsExpression untouched, so this one suits literal defaults; defaultNow sets
    // the flag itself.
    constexpr ColumnInfo withDefault(std::string_view sql) const {
        auto c = *this;
        c.defaultSql = sql;
        return c;
    }
    constexpr ColumnInfo defaultNow() const {
        auto c = *this;
        c.defaultSql = currentTimeSql;
        c.defaultIsExpression = true;
        return c;
    }
    // Holds one constraint text: a second call replaces the first instead of adding to it.
    constexpr ColumnInfo with(std::string_view sql) const {
        auto c = *this;
        c.constraint = sql;
        return c;
    }
    constexpr ColumnInfo maxLength(int units) const {
        auto c = *this;
        c.maxUnits = units;
        return c;
    }
    // exactLength(36) sets both bounds to 36, whereas maxLength(255) leaves minUnits at -1,
    // meaning no lower bound.
    constexpr ColumnInfo exactLength(int units) const {
        auto c = *this;
        c.minUnits = units;
        c.maxUnits = units;
        return c;
    }
    constexpr ColumnInfo hidden() const {
        auto c = *this;
        c.secret = true;
        return c;
    }
    // Compares the whole text, so different spacing, letter case or an added clause makes this
    // false.
    constexpr bool autoIncrement() const { return constraint == "PRIMARY KEY AUTOINCREMENT"; }
};

// The factories fill the aggregate by position, so the first three members of ColumnInfo must keep
// their order.
constexpr ColumnInfo textColumn(std::string_view sql, std::string_view field) { return {sql, field, ColumnKind::text}; }
constexpr ColumnInfo integerColumn(std::string_view sql, std::string_view field) {
    return {sql, field, ColumnKind::integer};
}
constexpr ColumnInfo realColumn(std::string_view sql, std::string_view field) { return {sql, field, ColumnKind::real}; }
constexpr ColumnInfo boolColumn(std::string_view sql, std::string_view field) {
    return {sql, field, ColumnKind::boolean};
}
constexpr ColumnInfo timeColumn(std::string_view sql, std::string_view field) { return {sql, field, ColumnKind::time}; }
constexpr ColumnInfo enumColumn(std::string_view sql, std::string_view field) {
    return {sql, field, ColumnKind::enumeration};
}

using OptText = std::optional<QString>;
using OptInt = std::optional<qint64>;
using OptReal = std::optional<double>;
using OptTime = std::optional<QDateTime>;

// Passes the size along because a string_view need not end in a null character.
inline QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Every enum stored by index names its members in declared order:
//   template <> struct EnumTraits<ActionType> { static constexpr std::string_view name = "ActionType";
//       static constexpr std::array<std::string_view, 3> members{"positive", "negative", "neutral"}; };
template <typename E>
struct EnumTraits;

// EnumTraits has no general definition, so an enum without its own specialization fails this
// concept and gets no Codec. The specialization must be visible before the concept is first
// checked for that enum.
template <typename E>
concept StoredEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::members;
};

// A companion's holder: absent, or present with a value (for a NULL column the
// value may itself be empty, which writes NULL).
template <typename T>
class Value {
public:
    Value() = default;
    // Building T first matters when T is itself optional: std::nullopt becomes an empty T inside a
    // present Value, which writes NULL. Given to value_ directly, it would make the Value absent.
    // The constraint excludes Value itself so that copies and moves keep using their own
    // constructors.
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Value>) Value(U&& value)
        : value_(T(std::forward<U>(value))) {}

    static Value absent() { return {}; }
    bool present() const { return value_.has_value(); }
    // Requires present(); dereferencing an empty optional is undefined behavior.
    const T& value() const { return *value_; }
    bool operator==(const Value&) const = default;

private:
    std::optional<T> value_;
};

// How one C++ field type maps to SQL, JSON and text.
template <typename T>
struct Codec;

// Being noreturn, it lets the fromSql functions end in this call without a return value.
[[noreturn]] void throwUnreadable(const ColumnInfo& column, const char* reason);

template <>
struct Codec<QString> {
    static SqlValue toSql(const QString& v) { return v; }
    static QString fromSql(const SqlValue& v, const ColumnInfo& c) {
        if (const auto* text = std::get_if<QString>(&v)) {
            return *text;
        }
        // An integer cell is accepted as its decimal text, so 42 reads as "42"; a real or NULL
        // cell throws.
        if (const auto* number = std::get_if<qint64>(&v)) {
            return QString::number(*number);
        }
        throwUnreadable(c, isNull(v) ? "is NULL" : "is not text");
    }
    static Json toJson(const QString& v) { return v.toStdString(); }
    static QString print(const QString& v) { return v; }
    static size_t hash(const QString& v, size_t seed) { return qHash(v, seed); }
};

template <>
struct Codec<qint64> {
    static SqlValue toSql(qint64 v) { return v; }
    // Strict: a real cell throws even when its value is whole, such as 3.0.
    static qint64 fromSql(const SqlValue& v, const ColumnInfo& c) {
        if (const auto* number = std::get_if<qint64>(&v)) {
            return *number;
        }
        throwUnreadable(c, isNull(v) ? "is NULL" : "is not an integer");
    }
    static Json toJson(qint64 v) { return v; }
    static QString print(qint64 v) { return QString::number(v); }
    static size_t hash(qint64 v, size_t seed) { return qHash(v, seed); }
};

template <>
struct Codec<double> {
    static SqlValue toSql(double v) { return v; }
    static double fromSql(const SqlValue& v, const ColumnInfo& c) {
        if (const auto* real = std::get_if<double>(&v)) {
            return *real;
        }
        // An integer cell is widened, so 5 reads as 5.0; beyond 2^53 in magnitude the result may
        // be rounded.
        if (const auto* number = std::get_if<qint64>(&v)) {
            return double(*number);
        }
        throwUnreadable(c, isNull(v) ? "is NULL" : "is not a number");
    }
    static Json toJson(double v) { return v; }
    static QString print(double v);
    static size_t hash(double v, size_t seed) { return qHash(v, seed); }
};

template <>
struct Codec<bool> {
    static SqlValue toSql(bool v) { return qint64(v ? 1 : 0); }
    // Any nonzero integer reads as true, so a stored 2 becomes true and is written back as 1.
    static bool fromSql(const SqlValue& v, const ColumnInfo& c) { return Codec<qint64>::fromSql(v, c) != 0; }
    static Json toJson(bool v) { return v; }
    static QString print(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static size_t hash(bool v, size_t seed) { return qHash(v, seed); }
};

// Times are whole unix seconds: written truncated towards zero, read as local time.
template <>
struct Codec<QDateTime> {
    // 1999 ms is stored as 1 and -1500 ms as -1, so a time with a fraction of a second does not
    // compare equal after a round trip.
    static SqlValue toSql(const QDateTime& v) { return qint64(v.toMSecsSinceEpoch() / 1000); }
    static QDateTime fromSql(const SqlValue& v, const ColumnInfo& c) {
        return localTime::fromSecsSinceEpoch(Codec<qint64>::fromSql(v, c));
    }
    // JSON carries milliseconds while SQL carries seconds: a stored 5 appears as 5000.
    static Json toJson(const QDateTime& v) { return v.toMSecsSinceEpoch(); }
    static QString print(const QDateTime& v) { return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
    static size_t hash(const QDateTime& v, size_t seed) { return qHash(v.toMSecsSinceEpoch(), seed); }
};

template <StoredEnum E>
struct Codec<E> {
    static constexpr auto& members = EnumTraits<E>::members;
    // The stored number is the enumerator's value, so enumerators must count up from 0 in the
    // order of members. Reordering them changes the meaning of rows already written.
    static SqlValue toSql(E v) { return qint64(v); }
    static E fromSql(const SqlValue& v, const ColumnInfo& c) {
        const qint64 index = Codec<qint64>::fromSql(v, c);
        // With three members the indexes 0 to 2 pass, while 3 or -1 throws before the cast.
        if (index < 0 || index >= qint64(members.size())) {
            throwUnreadable(c, "holds an index outside the enum's members");
        }
        return E(index);
    }
    static Json toJson(E v) { return qint64(v); }
    // Index 1 of the ActionType example prints as ActionType.negative. The lookup is unchecked, so
    // the value must be one of the listed members.
    static QString print(E v) { return qt(EnumTraits<E>::name) + QLatin1Char('.') + qt(members[std::size_t(v)]); }
    static size_t hash(E v, size_t seed) { return qHash(int(v), seed); }
};

template <typename T>
struct Codec<std::optional<T>> {
    static SqlValue toSql(const std::optional<T>& v) { return v ? Codec<T>::toSql(*v) : SqlValue(nullptr); }
    static std::optional<T> fromSql(const SqlValue& v, const ColumnInfo& c) {
        // NULL must be caught here, because the codecs of plain types throw on it.
        if (isNull(v)) {
            return std::nullopt;
        }
        return Codec<T>::fromSql(v, c);
    }
    static Json toJson(const std::optional<T>& v) { return v ? Codec<T>::toJson(*v) : Json(nullptr); }
    static QString print(const std::optional<T>& v) { return v ? Codec<T>::print(*v) : QStringLiteral("null"); }
    // An empty optional returns the seed unchanged, so it adds nothing to a combined hash.
    static size_t hash(const std::optional<T>& v, size_t seed) { return v ? Codec<T>::hash(*v, seed) : seed; }
};

}  // namespace verdane
