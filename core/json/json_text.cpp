/*
 * Picks the shown text of a Json value by its type, with dump as the general case.
 */
#include "core/json/json_text.h"

#include <cmath>

namespace verdane::json {

QString realText(double value) {
    // Handled before dump, which writes null for these values; a NaN inside an array or object
    // therefore still shows as null.
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    return toQt(Json(value).dump());
}

QString textForm(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return toQt(value.get<std::string>());
        case Json::value_t::number_float:
            return realText(value.get<double>());
        case Json::value_t::null:
            return QStringLiteral("null");
        default:
            return toQt(value.dump());
    }
}

}  // namespace verdane::json
