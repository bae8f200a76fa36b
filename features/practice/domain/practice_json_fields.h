#pragma once
// Readers of the keys of the practice models' JSON maps. Numbers of any kind
// are truncated to integers; a required key that is missing or of another
// type throws TypeError; an optional key that is absent or null gives none.
#include "core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace verdane::practice_json {

// The value under `key`, or none when absent or null.
const Json* present(const Json& object, std::string_view key);

QString requiredText(const Json& object, std::string_view key);
std::optional<QString> optionalText(const Json& object, std::string_view key);
qint64 requiredInteger(const Json& object, std::string_view key);
std::optional<qint64> optionalInteger(const Json& object, std::string_view key);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
// A JSON number as an integer, fraction cut off; TypeError for anything else.
qint64 integerOf(const Json& value, std::string_view key);
// Whether the value is a number with no fraction (2 or 2.0 alike count; "2" does not).
bool isWholeNumber(const Json& value);
// The value's text form: a string as it is, anything else as its JSON text; none when absent or null.
std::optional<QString> textForm(const Json& object, std::string_view key);

// The array under `key` as objects (absent or null: none); "缺少列表数据" / "缺少对象数据" otherwise.
std::vector<Json> objectsUnder(const Json& object, std::string_view key);
// The same checks without copies: the array inside `object`, or an empty one.
const Json& objectListUnder(const Json& object, std::string_view key);
// The array under `key` as texts (absent or null: none); TypeError for any other element.
QStringList textsUnder(const Json& object, std::string_view key);

}  // namespace verdane::practice_json
