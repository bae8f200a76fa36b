/*
 * Implements the lenient conversions that the agent records are built from. A caller fetches a
 * value with field, which yields null for whatever is missing, and hands it to a typed reader; the
 * plain readers wrap the nullable ones and add a fallback.
 */
#include "features/agent_center/domain/entities/ai_json_readers.h"

#include "core/json/json_text.h"
#include "core/json/lenient_json.h"

#include <cmath>

namespace verdane::ai_json {
namespace {

// Static, because field returns a reference that must stay valid after the call.
const Json& nullJson() {
    static const Json none;
    return none;
}

}  // namespace

const Json& field(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullJson();
    }
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

Json map(const Json& value) { return value.is_object() ? value : Json::object(); }

QString string(const Json& value, const QString& fallback) {
    return value.is_null() ? fallback : json::textForm(value);
}

std::optional<QString> nullableString(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    QString text = json::textForm(value);
    return text.isEmpty() ? std::nullopt : std::optional(std::move(text));
}

std::optional<qint64> nullableInt(const Json& value) {
    // Booleans, lists and objects stop here, so true does not become 1.
    if (!value.is_number() && !value.is_string()) {
        return std::nullopt;
    }
    try {
        // A text that holds no integer makes this throw; the catch turns that into "no value".
        return json::safeIntFromJson(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

qint64 integer(const Json& value, qint64 fallback) { return nullableInt(value).value_or(fallback); }

std::optional<double> nullableNumber(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (!value.is_string()) {
        return std::nullopt;
    }
    bool ok = false;
    // Surrounding spaces are dropped first: " 1.5 " gives 1.5.
    const double parsed = json::toQt(value.get<std::string>()).trimmed().toDouble(&ok);
    return ok ? std::optional(parsed) : std::nullopt;
}

double number(const Json& value, double fallback) { return nullableNumber(value).value_or(fallback); }

bool flag(const Json& value, bool fallback) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    if (value.is_string()) {
        return json::toQt(value.get<std::string>()).toLower() == QLatin1String("true");
    }
    // Reached by null, lists and objects only.
    return fallback;
}

std::optional<QDateTime> dateTime(const Json& value) {
    const std::optional<qint64> millis = nullableInt(value);
    if (!millis) {
        return std::nullopt;
    }
    // A value of 0 is a real date, the start of 1970 in UTC, not a missing one.
    return QDateTime::fromMSecsSinceEpoch(*millis, Qt::UTC).toLocalTime();
}

}  // namespace verdane::ai_json
