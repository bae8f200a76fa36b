/*
 * Reads single values out of loosely typed JSON. The readers fetch through member(), which folds a
 * missing key, a null and a non-object parent into one null, and then convert by the value's
 * actual type. integer() and time() both build on integerOrNone(), so they accept the same
 * spellings of a number.
 */
#include "features/bootstrap/domain/bootstrap_value_rules.h"

#include "core/error/platform_errors.h"

#include <cmath>
#include <limits>

namespace verdane::bootstrapValue {
namespace {

// Milliseconds either side of the epoch: 100,000,000 days of 86,400,000 ms each.
constexpr qint64 kInstantLimitMs = 8'640'000'000'000'000;

std::optional<qint64> truncated(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // The literal is 2^63, the first double above the qint64 range. Casting it or anything larger
    // is undefined, so such values are clamped before the cast.
    if (value >= 9.2233720368547758e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -9.2233720368547758e18) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(std::trunc(value));
}

}  // namespace

Json member(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? Json(nullptr) : *found;
}

QString text(const Json& object, const char* key) {
    const Json value = member(object, key);
    if (value.is_null()) {
        return {};
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    // Other types become their JSON spelling: 12 reads as "12" and true as "true".
    return QString::fromStdString(value.dump());
}

std::optional<QString> textOrNone(const Json& object, const char* key) {
    QString value = text(object, key);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(std::move(value));
}

std::optional<qint64> integerOrNone(const Json& object, const char* key) {
    const Json value = member(object, key);
    // Must come before the is_number_integer() test, which also holds for unsigned values; there,
    // a number above the qint64 maximum would turn negative. Here it is clamped.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                          : qint64(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (value.is_number_float()) {
        return truncated(value.get<double>());
    }
    if (value.is_string()) {
        bool ok = false;
        // Surrounding blanks are dropped, so " 42 " gives 42, while "4.2" does not parse and gives
        // nullopt.
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

qint64 integer(const Json& object, const char* key) { return integerOrNone(object, key).value_or(0); }

bool flag(const Json& object, const char* key) {
    const Json value = member(object, key);
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    if (value.is_string()) {
        // Only the word counts in a text: "TRUE" is true, but "1" is false although the number 1
        // is true.
        return QString::fromStdString(value.get<std::string>()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

std::optional<QDateTime> time(const Json& object, const char* key) {
    const std::optional<qint64> milliseconds = integerOrNone(object, key);
    if (!milliseconds) {
        return std::nullopt;
    }
    // Both limits are themselves accepted.
    if (*milliseconds < -kInstantLimitMs || *milliseconds > kInstantLimitMs) {
        throw FormatException(QStringLiteral("A time outside the representable range: ") +
                              QString::number(*milliseconds));
    }
    return QDateTime::fromMSecsSinceEpoch(*milliseconds).toLocalTime();
}

Json object(const Json& value) { return value.is_object() ? value : Json::object(); }

}  // namespace verdane::bootstrapValue
