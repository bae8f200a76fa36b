#pragma once
// The lenient readers of the Tavix programme's JSON: a missing key or a value
// of the wrong kind gives a default instead of failing, and numbers and flags
// may also arrive as text. Unlike core/json/lenient_json.h they never throw,
// except the time reader for an instant outside the representable range.
#include "core/error/platform_errors.h"
#include "core/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace verdane {

// A number as the service sent it: an integer or a real, kept apart so that
// its text form says which ("3" or "3.0").
class TavixNumber {
public:
    static TavixNumber integer(qint64 value) { return TavixNumber(value, double(value), true); }
    static TavixNumber real(double value) { return TavixNumber(0, value, false); }
    // An integer or real JSON number; nullopt for anything else.
    static std::optional<TavixNumber> fromJson(const Json& value);

    bool isInteger() const { return integral_; }
    qint64 toInteger() const { return integral_ ? integer_ : qint64(real_); }
    double toDouble() const { return real_; }
    bool isFinite() const;
    Json toJson() const { return integral_ ? Json(integer_) : Json(real_); }
    // "3" for an integer, "3.0" or "0.5" for a real.
    QString text() const;

    // Compares the values as numbers, whatever mix of integers and reals.
    friend bool operator<(const TavixNumber& a, const TavixNumber& b);
    friend bool operator==(const TavixNumber& a, const TavixNumber& b);

private:
    TavixNumber(qint64 integer, double real, bool integral) : integer_(integer), real_(real), integral_(integral) {}
    qint64 integer_;
    double real_;
    bool integral_;
};

// A time outside ±8,640,000,000,000,000 ms since the epoch.
class TavixTimeRangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
    QString toString() const override { return QStringLiteral("RangeError: ") + message(); }
};

namespace tavix_json {

// The value under `key` of an object, null for a missing key or a non-object.
const Json& at(const Json& object, std::string_view key);
// An object as it is; anything else reads as an empty object.
const Json& map(const Json& value);
// Null reads as the empty text; any other value as its text form.
QString string(const Json& value);
// Null or a value whose text form is empty reads as none; otherwise the text form, untrimmed.
std::optional<QString> nullableString(const Json& value);
// A flag as is; a text is true exactly when its lower-case form is "true"; a
// number is true when not 0; anything else the default.
bool boolean(const Json& value, bool fallback = false);
// An integer as is; a real truncated toward zero; a text parsed as an integer;
// a value beyond 64 bits or anything else gives the default.
qint64 integer(const Json& value, qint64 fallback = 0);
std::optional<qint64> nullableInteger(const Json& value);
// A number as is; a text parsed as a number; anything else none.
std::optional<TavixNumber> nullableNumber(const Json& value);
// Epoch milliseconds (read as an optional integer) as the local instant;
// throws TavixTimeRangeError beyond ±8.64e15 ms.
std::optional<QDateTime> dateTime(const Json& value);
// What dateTime reads, checked the same way, before it becomes an instant:
// for readers that keep the instant of few of many values.
std::optional<qint64> dateTimeMilliseconds(const Json& value);
// The local instant of milliseconds dateTimeMilliseconds gave.
std::optional<QDateTime> dateTimeOf(std::optional<qint64> milliseconds);

// An integer literal: an optional sign, then decimal digits or "0x" and
// hexadecimal digits, blanks around allowed; none beyond 64 bits.
std::optional<qint64> parseInteger(const QString& text);
// An integer literal, else a decimal real literal (sign, digits with an
// optional fraction, an optional exponent; "NaN" and "Infinity" too). A real
// too large for a double reads as infinite.
std::optional<TavixNumber> parseNumber(const QString& text);

}  // namespace tavix_json
}  // namespace verdane
