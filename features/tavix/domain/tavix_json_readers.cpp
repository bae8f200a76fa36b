/*
 * Reads loosely typed JSON into optional integers, numbers, flags and instants. The readers
 * dispatch on the JSON kind and hand texts to parseInteger and parseNumber, while TavixNumber
 * keeps integers and reals apart. Times pass through dateTimeMilliseconds, which checks the range,
 * and then dateTimeOf, which makes the local instant. Values that cannot be read become none or
 * the caller's default; a time out of range throws instead.
 */
#include "features/tavix/domain/tavix_json_readers.h"

#include "core/json/json_text.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>

namespace verdane {
namespace {

// 100 million days of 86,400,000 ms on either side of the epoch.
constexpr long double kTimeLimitMs = 8640000000000000.0L;

// Static, so the reference that map returns stays valid after the call; the same holds for the
// null below.
const Json& tavixEmptyObject() {
    static const Json empty = Json::object();
    return empty;
}

const Json& tavixNull() {
    static const Json null;
    return null;
}

// Drops the fraction toward zero, so -2.7 gives -2. NaN, infinities and values out of range must
// be turned away before the cast, which is undefined for them.
std::optional<qint64> tavixTruncated(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double truncated = std::trunc(value);
    // 2^63 is the first real outside the range; everything below it fits.
    if (truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0) {
        return std::nullopt;
    }
    return qint64(truncated);
}

std::optional<qint64> tavixJsonInteger(const Json& value) {
    // Unsigned has to be tested first: is_number_integer is true for unsigned values too, and a
    // value above the signed maximum would wrap when read as signed.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<quint64>();
        if (unsignedValue > quint64(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(unsignedValue);
    }
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    return std::nullopt;
}

}  // namespace

std::optional<TavixNumber> TavixNumber::fromJson(const Json& value) {
    if (value.is_number_integer()) {
        if (const auto integer = tavixJsonInteger(value)) {
            return TavixNumber::integer(*integer);
        }
        // An integer too large for 64 signed bits is kept as a real, with a double's precision:
        // 9223372036854775808 becomes 2^63 as a real.
        return TavixNumber::real(value.get<double>());
    }
    if (value.is_number_float()) {
        return TavixNumber::real(value.get<double>());
    }
    return std::nullopt;
}

bool TavixNumber::isFinite() const { return integral_ || std::isfinite(real_); }

QString TavixNumber::text() const { return integral_ ? QString::number(integer_) : json::realText(real_); }

// Two integers are compared as integers, because 9007199254740992 and 9007199254740993 are the
// same double. Mixed pairs use long double, which keeps more digits where the platform offers
// them.
bool operator<(const TavixNumber& a, const TavixNumber& b) {
    if (a.integral_ && b.integral_) {
        return a.integer_ < b.integer_;
    }
    const long double left = a.integral_ ? (long double)a.integer_ : (long double)a.real_;
    const long double right = b.integral_ ? (long double)b.integer_ : (long double)b.real_;
    return left < right;
}

// Equal by value, not by spelling: integer 3 equals real 3.0 although their texts differ.
bool operator==(const TavixNumber& a, const TavixNumber& b) { return !(a < b) && !(b < a); }

namespace tavix_json {

// Never fails, so lookups can be chained: a missing step gives null, and a lookup in null gives
// null again. The result refers into the object, which must outlive it and stay unchanged.
const Json& at(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return tavixNull();
    }
    const auto found = object.find(key);
    return found == object.end() ? tavixNull() : *found;
}

const Json& map(const Json& value) { return value.is_object() ? value : tavixEmptyObject(); }

QString string(const Json& value) { return value.is_null() ? QString() : json::textForm(value); }

std::optional<QString> nullableString(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    QString text = json::textForm(value);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

bool boolean(const Json& value, bool fallback) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        // A text never gives the fallback: "1" or "yes" reads as false even when the fallback is
        // true.
        return json::toQt(value.get<std::string>()).toLower() == QStringLiteral("true");
    }
    if (value.is_number_integer()) {
        return !(value.is_number_unsigned() ? value.get<quint64>() == 0 : value.get<qint64>() == 0);
    }
    if (value.is_number_float()) {
        return value.get<double>() != 0.0;
    }
    return fallback;
}

// The kind decides how strict the reading is: the real 3.7 gives 3, the text "3.7" gives none
// because parseInteger takes whole literals.
std::optional<qint64> nullableInteger(const Json& value) {
    if (value.is_number_integer()) {
        return tavixJsonInteger(value);
    }
    if (value.is_number_float()) {
        return tavixTruncated(value.get<double>());
    }
    if (value.is_string()) {
        return parseInteger(json::toQt(value.get<std::string>()));
    }
    return std::nullopt;
}

qint64 integer(const Json& value, qint64 fallback) { return nullableInteger(value).value_or(fallback); }

std::optional<TavixNumber> nullableNumber(const Json& value) {
    if (value.is_number()) {
        return TavixNumber::fromJson(value);
    }
    if (value.is_string()) {
        return parseNumber(json::toQt(value.get<std::string>()));
    }
    return std::nullopt;
}

std::optional<QDateTime> dateTime(const Json& value) { return dateTimeOf(dateTimeMilliseconds(value)); }

// Each kind that nullableInteger would quietly turn into none for being too large is checked
// first, so that it raises the range error instead. NaN and infinities still read as none.
std::optional<qint64> dateTimeMilliseconds(const Json& value) {
    std::optional<qint64> milliseconds;
    if (value.is_number_float()) {
        // A real is checked before truncation, so a huge one keeps its range error.
        const double real = value.get<double>();
        if (std::isfinite(real) && std::fabs((long double)std::trunc(real)) > kTimeLimitMs) {
            throw TavixTimeRangeError(QStringLiteral("Value %1 not in range -8640000000000000..8640000000000000")
                                          .arg(json::realText(real)));
        }
        milliseconds = tavixTruncated(real);
    } else if (value.is_number_unsigned() && !tavixJsonInteger(value)) {
        // The digits come from the JSON itself, since no signed 64-bit value could hold them for
        // the message.
        throw TavixTimeRangeError(QStringLiteral("Value %1 not in range -8640000000000000..8640000000000000")
                                      .arg(json::toQt(value.dump())));
    } else {
        // A text with more digits than 64 bits can hold is none here, not a range error.
        milliseconds = nullableInteger(value);
    }
    if (!milliseconds) {
        return std::nullopt;
    }
    // The limit itself is allowed: 8640000000000000 passes, one more throws.
    if ((long double)*milliseconds > kTimeLimitMs || (long double)*milliseconds < -kTimeLimitMs) {
        throw TavixTimeRangeError(
            QStringLiteral("Value %1 not in range -8640000000000000..8640000000000000").arg(*milliseconds));
    }
    return milliseconds;
}

std::optional<QDateTime> dateTimeOf(std::optional<qint64> milliseconds) {
    if (!milliseconds) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, QTimeZone::systemTimeZone());
}

// Accepts a literal just as a whole; one foreign character after the trimming gives none.
std::optional<qint64> parseInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype index = 0;
    bool negative = false;
    if (index < trimmed.size() && (trimmed[index] == u'+' || trimmed[index] == u'-')) {
        negative = trimmed[index] == u'-';
        ++index;
    }
    int base = 10;
    // The prefix is looked for after the sign, so "-0x1F" reads as -31.
    if (trimmed.mid(index, 2).compare(QStringLiteral("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        index += 2;
    }
    // Catches a text without digits: empty, a lone sign, or "0x".
    if (index >= trimmed.size()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, whose range is one larger.
    qint64 value = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; index < trimmed.size(); ++index) {
        const QChar c = trimmed[index];
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c.unicode() - u'0';
        } else if (base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f') {
            digit = c.toLower().unicode() - u'a' + 10;
        }
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        // Tests before multiplying, since signed overflow is undefined. After 922337203685477580,
        // a digit 8 still fits and reaches the lowest value exactly; for a digit 9 the limit is
        // -922337203685477579, so the text is refused.
        if (value < (lowest + digit) / base) {
            return std::nullopt;
        }
        value = value * base - digit;
    }
    if (!negative) {
        // 2^63 fits with a minus sign alone; negating the lowest value would overflow.
        if (value == lowest) {
            return std::nullopt;
        }
        return -value;
    }
    return value;
}

// Integer literals are tried first, so "3" stays an integer and "3.0" becomes a real. Decimal
// digits beyond 64 bits fall through and are read as a real.
std::optional<TavixNumber> parseNumber(const QString& text) {
    if (const auto integer = parseInteger(text)) {
        return TavixNumber::integer(*integer);
    }
    static const QRegularExpression decimal = anchoredExpression(
        QStringLiteral("[+-]?(?:(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?|NaN|Infinity)"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    // The special words are handled here, before from_chars, with a sign allowed in front; for NaN
    // the sign is ignored.
    if (trimmed.endsWith(QStringLiteral("NaN"))) {
        return TavixNumber::real(std::numeric_limits<double>::quiet_NaN());
    }
    if (trimmed.endsWith(QStringLiteral("Infinity"))) {
        const double infinity = std::numeric_limits<double>::infinity();
        return TavixNumber::real(trimmed.startsWith(u'-') ? -infinity : infinity);
    }
    // from_chars reads in the C locale whatever the process locale; it takes no "+".
    const std::string ascii = (trimmed.startsWith(u'+') ? trimmed.mid(1) : trimmed).toStdString();
    double real = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), real);
    if (error == std::errc::result_out_of_range) {
        // Too large reads as infinite, too small as zero, as the service's readers do.
        const auto exponent = ascii.find_first_of("eE");
        // from_chars leaves the value untouched on a range error, so the direction is read from
        // the text: "1e400" gives infinity, "1e-400" gives 0 and "-1e-400" gives negative zero.
        const bool tiny = exponent != std::string::npos && ascii.compare(exponent + 1, 1, "-") == 0;
        const bool negative = ascii.front() == '-';
        real = tiny ? (negative ? -0.0 : 0.0)
                    : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    } else if (error != std::errc() || end != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return TavixNumber::real(real);
}

}  // namespace tavix_json
}  // namespace verdane
