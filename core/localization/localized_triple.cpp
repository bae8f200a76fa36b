/*
 * Reads three texts from one JSON object; a missing or non-string member throws.
 */
#include "core/localization/localized_triple.h"

namespace verdane {

LocalizedTriple LocalizedTriple::fromJson(const Json& value) {
    auto text = [&](const char* name) { return QString::fromStdString(value.at(name).get<std::string>()); };
    return {text("zh"), text("zh_TW"), text("en")};
}

}  // namespace verdane
