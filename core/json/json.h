#pragma once
// JSON for wire and stored documents: insertion order kept, integers apart
// from reals, 64-bit integers exact. Field readers reject bad input with
// DataFormatException instead of inventing data.
#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace verdane {

using Json = nlohmann::ordered_json;

enum class DataOperation;

namespace json {

inline std::string toStd(const QString& text) { return text.toStdString(); }
inline QString toQt(const std::string& text) { return QString::fromStdString(text); }

// The deepest nesting of arrays and objects a parsed document may have: a
// document is copied and compared one level at a time on the stack, so a
// deeper one from outside could end the process.
inline constexpr int kMaxJsonDepth = 256;

// Parses text; nullopt on a syntax error or a nesting deeper than kMaxJsonDepth.
std::optional<Json> parse(std::string_view text);
// Whether no array or object of `text` lies deeper than `most` (brackets inside strings do
// not count): a quick walk over the bytes, before any value is made.
bool nestedAtMost(std::string_view text, int most);
std::optional<Json> parse(const QString& text);
// Compact text, UTF-8 kept as is.
QString dump(const Json& value);

// Readers of one field of an object. `require*` throws DataFormatException with
// the operation's message when the object, the field or its type is wrong;
// `optional*` gives nullopt for a missing or null field but throws on a wrong type.
QString requireString(const Json& object, std::string_view key, DataOperation operation);
std::optional<QString> optionalString(const Json& object, std::string_view key, DataOperation operation);
qint64 requireInt64(const Json& object, std::string_view key, DataOperation operation);
std::optional<qint64> optionalInt64(const Json& object, std::string_view key, DataOperation operation);
bool requireBool(const Json& object, std::string_view key, DataOperation operation);
std::optional<bool> optionalBool(const Json& object, std::string_view key, DataOperation operation);
// A date-time given as epoch milliseconds (an integer) or as ISO-8601 text.
QDateTime requireDateTime(const Json& object, std::string_view key, DataOperation operation);
std::optional<QDateTime> optionalDateTime(const Json& object, std::string_view key, DataOperation operation);
const Json& requireObject(const Json& object, std::string_view key, DataOperation operation);
// The member under `key`, or null when there is none or `object` is not an
// object: for typed values that read a member leniently, as shown on a page.
const Json& memberOrNull(const Json& object, std::string_view key);
const Json& requireArray(const Json& object, std::string_view key, DataOperation operation);
QStringList stringList(const Json& array, DataOperation operation);

Json fromStringList(const QStringList& values);

}  // namespace json
}  // namespace verdane
