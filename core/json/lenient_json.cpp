/*
 * Converts a JSON value to a 64-bit integer or to text by testing its kind branch by branch, and
 * throws as soon as no branch can give an exact or truncated result. The list converters run the
 * scalar ones over the elements in order, so an exception from one element discards the partly
 * built list. Nothing is kept between calls.
 */
#include "core/json/lenient_json.h"

#include "core/error/platform_errors.h"

#include <cmath>
#include <limits>

namespace verdane::json {
namespace {

// Never returns, so a converter may end with this call and no return value.
[[noreturn]] void failKind(const char* target, const Json& value) {
    throw ArgumentError(QStringLiteral("Invalid %1 type: %2, value: %3")
                            .arg(QString::fromLatin1(target), jsonKindName(value), dump(value)));
}

// The range is tested before the cast, since casting a double outside it is undefined. The upper
// bound is 2^63 and excluded, because the largest qint64 has no exact double; -2^63 has one and is
// accepted. A value of -3.9 gives -3.
qint64 truncatedReal(double real, const Json& value) {
    if (!std::isfinite(real) || real >= 9.2233720368547758e18 || real < -9.2233720368547758e18)
        failKind("int", value);
    return static_cast<qint64>(std::trunc(real));
}

// Takes the sign and the prefix off first, then parses the rest as an unsigned magnitude: "-0x10"
// becomes 16 in base 16, then -16.
qint64 integerFromText(const QString& text) {
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    // One sign was already removed, so a second one is refused, as in "+-5" or "0x+5". An empty
    // rest, from "", "-" or "0x", is refused too.
    bool ok = !digits.isEmpty() && digits.front() != u'+' && digits.front() != u'-';
    const qulonglong magnitude = ok ? digits.toULongLong(&ok, base) : 0;
    // The negative side reaches one further: 9223372036854775808 passes only with a minus.
    const qulonglong limit =
        negative ? qulonglong(std::numeric_limits<qint64>::max()) + 1 : qulonglong(std::numeric_limits<qint64>::max());
    if (!ok || magnitude > limit)
        throw FormatException(text);
    // Negated while still unsigned, so the magnitude 2^63 wraps to the lowest qint64 without
    // signed overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

}  // namespace

QString jsonKindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return QStringLiteral("Null");
        case Json::value_t::boolean:
            return QStringLiteral("bool");
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return QStringLiteral("int");
        case Json::value_t::number_float:
            return QStringLiteral("double");
        case Json::value_t::string:
            return QStringLiteral("String");
        case Json::value_t::array:
            return QStringLiteral("List");
        case Json::value_t::object:
            return QStringLiteral("Map");
        default:
            return QStringLiteral("Object");
    }
}

qint64 safeIntFromJson(const Json& value) {
    // Must come before the is_number_integer test, which also holds for unsigned numbers and would
    // let a value above the qint64 range turn negative.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            failKind("int", value);
        return qint64(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return truncatedReal(value.get<double>(), value);
    if (value.is_string())
        return integerFromText(toQt(value.get<std::string>()));
    failKind("int", value);
}

QString safeStringFromJson(const Json& value) {
    if (value.is_string())
        return toQt(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned())
        return toQt(value.dump());
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // A whole real keeps its fraction mark: 42.0 gives "42.0", the integer 42 gives "42". The
        // bound keeps the cast in range. Others get 17 significant digits, enough to restore the
        // same double.
        if (std::isfinite(real) && real == std::trunc(real) && std::fabs(real) < 1e15)
            return QString::number(qint64(real)) + QStringLiteral(".0");
        return QString::number(real, 'g', 17);
    }
    failKind("String", value);
}

QStringList safeStringListFromJson(const Json& value) {
    // A lone scalar or null is refused, not taken as a list of one or none.
    if (!value.is_array())
        failKind("List<String>", value);
    QStringList result;
    result.reserve(qsizetype(value.size()));
    for (const Json& element : value)
        result.append(safeStringFromJson(element));
    return result;
}

QList<qint64> safeIntListFromJson(const Json& value) {
    if (!value.is_array())
        failKind("List<int>", value);
    QList<qint64> result;
    result.reserve(qsizetype(value.size()));
    for (const Json& element : value)
        result.append(safeIntFromJson(element));
    return result;
}

}  // namespace verdane::json
