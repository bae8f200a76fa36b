/*
 * Reads typed fields out of Json objects and converts between JSON text, Json values and Qt types.
 * The require and optional readers share one path: field looks the member up, requireField also
 * refuses its absence, and toInt64 or toDateTime converts where a plain type check is not enough.
 * Errors in those readers end in fail, which throws with the caller's operation, while parse
 * reports bad text by an empty result and memberOrNull answers null.
 */
#include "core/json/json.h"

#include "core/error/data_format_exception.h"

#include <cmath>

namespace verdane::json {
namespace {

[[noreturn]] void fail(DataOperation operation) {
    throw DataFormatException(defaultDataOperationMessage(operation), operation);
}

// A missing member and an explicit null both give nullptr, while a value that is not an object
// throws, even for the optional readers. The pointer leads into the object and is good only while
// that lives unchanged.
const Json* field(const Json& object, std::string_view key, DataOperation operation) {
    if (!object.is_object()) {
        fail(operation);
    }
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const Json& requireField(const Json& object, std::string_view key, DataOperation operation) {
    const Json* value = field(object, key, operation);
    if (value == nullptr) {
        fail(operation);
    }
    return *value;
}

qint64 toInt64(const Json& value, DataOperation operation) {
    if (value.is_number_integer()) {
        // Unsigned values above 9223372036854775807 would wrap to negative ones when read as
        // qint64.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
            fail(operation);
        }
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A real passes only as a whole number below 2^53 in size: 3.0 gives 3, while 3.5 is
        // refused. From 2^53 on, neighbouring integers share one double, so the number first
        // written could no longer be told.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.007199254740992e15) {
            return static_cast<qint64>(d);
        }
    }
    fail(operation);
}

// A number counts as milliseconds and gives a UTC time, so 1000 is one second past the epoch; it
// must pass the rules of toInt64. Text that is no valid date-time falls through to the same
// failure as any other type.
QDateTime toDateTime(const Json& value, DataOperation operation) {
    if (value.is_number()) {
        return QDateTime::fromMSecsSinceEpoch(toInt64(value, operation), Qt::UTC);
    }
    if (value.is_string()) {
        const QDateTime parsed = QDateTime::fromString(toQt(value.get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid()) {
            return parsed;
        }
    }
    fail(operation);
}

}  // namespace

// Counts openers and closers without matching their kinds, as syntax is the parser's concern. With
// most at 1, "[[1]]" fails at its second bracket, where depth becomes 2.
bool nestedAtMost(std::string_view text, int most) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string
            // and brackets after it are still not counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > most) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

std::optional<Json> parse(std::string_view text) {
    // Has to come before the parser, which would otherwise build the deep value first.
    if (!nestedAtMost(text, kMaxJsonDepth)) {
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value instead of being
    // thrown.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// The temporary string lives until the call returns, so the view stays valid throughout the parse.
std::optional<Json> parse(const QString& text) { return parse(std::string_view(text.toStdString())); }

QString dump(const Json& value) { return toQt(value.dump(-1, ' ', false, Json::error_handler_t::replace)); }

QString requireString(const Json& object, std::string_view key, DataOperation operation) {
    const Json& value = requireField(object, key, operation);
    if (!value.is_string()) {
        fail(operation);
    }
    return toQt(value.get<std::string>());
}

// Only absence or null gives nullopt; an empty string is a value and comes back as one.
std::optional<QString> optionalString(const Json& object, std::string_view key, DataOperation operation) {
    const Json* value = field(object, key, operation);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(operation);
    }
    return toQt(value->get<std::string>());
}

qint64 requireInt64(const Json& object, std::string_view key, DataOperation operation) {
    return toInt64(requireField(object, key, operation), operation);
}

std::optional<qint64> optionalInt64(const Json& object, std::string_view key, DataOperation operation) {
    const Json* value = field(object, key, operation);
    if (value == nullptr) {
        return std::nullopt;
    }
    return toInt64(*value, operation);
}

bool requireBool(const Json& object, std::string_view key, DataOperation operation) {
    const Json& value = requireField(object, key, operation);
    if (!value.is_boolean()) {
        fail(operation);
    }
    return value.get<bool>();
}

std::optional<bool> optionalBool(const Json& object, std::string_view key, DataOperation operation) {
    const Json* value = field(object, key, operation);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        fail(operation);
    }
    return value->get<bool>();
}

QDateTime requireDateTime(const Json& object, std::string_view key, DataOperation operation) {
    return toDateTime(requireField(object, key, operation), operation);
}

std::optional<QDateTime> optionalDateTime(const Json& object, std::string_view key, DataOperation operation) {
    const Json* value = field(object, key, operation);
    if (value == nullptr) {
        return std::nullopt;
    }
    return toDateTime(*value, operation);
}

// The reference leads into the given object, so it must not outlive it. An empty object is
// accepted.
const Json& requireObject(const Json& object, std::string_view key, DataOperation operation) {
    const Json& value = requireField(object, key, operation);
    if (!value.is_object()) {
        fail(operation);
    }
    return value;
}

const Json& memberOrNull(const Json& object, std::string_view key) {
    // Shared by all calls, so that a reference can be returned even when there is no member to
    // refer to.
    static const Json absent;
    if (!object.is_object()) {
        return absent;
    }
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

const Json& requireArray(const Json& object, std::string_view key, DataOperation operation) {
    const Json& value = requireField(object, key, operation);
    if (!value.is_array()) {
        fail(operation);
    }
    return value;
}

// One element that is not a string, null included, rejects the whole list.
QStringList stringList(const Json& array, DataOperation operation) {
    if (!array.is_array()) {
        fail(operation);
    }
    QStringList result;
    for (const Json& item : array) {
        if (!item.is_string()) {
            fail(operation);
        }
        result << toQt(item.get<std::string>());
    }
    return result;
}

Json fromStringList(const QStringList& values) {
    // Made an array from the start, so that an empty list gives [] and not null.
    Json array = Json::array();
    for (const QString& value : values) {
        array.push_back(toStd(value));
    }
    return array;
}

}  // namespace verdane::json
