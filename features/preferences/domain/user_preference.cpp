/*
 * Turns one preference into a JSON object and back. Reading is all or nothing: fromJson takes the
 * fields in turn and throws at the first it cannot accept, so a caller gets a complete preference
 * or none. Its failures carry the operation constant below, which marks them as coming from a
 * local document.
 */
#include "features/preferences/domain/user_preference.h"

#include "core/error/data_format_exception.h"

namespace verdane {
namespace {

constexpr DataOperation operation = DataOperation::localDocument;

[[noreturn]] void refuse() { throw DataFormatException(QStringLiteral("无法读取这条本机记录"), operation); }

}  // namespace

Json UserPreference::toJson() const {
    return Json{{"key", json::toStd(key)},
                {"value", json::toStd(value)},
                {"isSystem", isSystem},
                {"updatedAt", json::toStd(updatedAt.toLocalTime().toString(Qt::ISODateWithMs))}};
}

UserPreference UserPreference::fromJson(const Json& object) {
    if (!object.is_object()) {
        refuse();
    }
    UserPreference preference;
    preference.key = json::requireString(object, "key", operation);
    preference.value = json::requireString(object, "value", operation);
    preference.isSystem = json::optionalBool(object, "isSystem", operation).value_or(false);
    const auto time = object.find("updatedAt");
    // The end() test comes first because an iterator at the end must not be dereferenced.
    if (time == object.end() || !time->is_string()) {
        refuse();
    }
    preference.updatedAt = QDateTime::fromString(json::toQt(time->get<std::string>()), Qt::ISODateWithMs);
    // A string that is no ISO date, such as "soon", parses to an invalid QDateTime instead of
    // throwing, so it is refused here.
    if (!preference.updatedAt.isValid()) {
        refuse();
    }
    return preference;
}

QString UserPreference::toString() const {
    return QStringLiteral("UserPreference(key: ") + key + QStringLiteral(", value: ") + value +
           QStringLiteral(", isSystem: ") + (isSystem ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(", updatedAt: ") + updatedAt.toString(Qt::ISODateWithMs) + QLatin1Char(')');
}

}  // namespace verdane
