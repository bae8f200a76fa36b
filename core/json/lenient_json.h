#pragma once
// Tolerant converters for records whose producers disagree on kinds: ids that
// arrive as numbers or texts, counts that arrive as reals. A value of a kind
// that cannot mean the target fails with ArgumentError (a program error: the
// record is not what the reader was written for); an integer text that holds
// no integer fails with FormatException.
#include "core/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace verdane::json {

// An integer stays; another number is truncated toward zero; a text is parsed
// as an integer (sign and surrounding blanks allowed, "0x" read as hexadecimal).
qint64 safeIntFromJson(const Json& value);
// A text stays; a number becomes its decimal text (42, not 42.0).
QString safeStringFromJson(const Json& value);
// Arrays converted element by element; the first failing element fails all.
QStringList safeStringListFromJson(const Json& value);
QList<qint64> safeIntListFromJson(const Json& value);

// The kind of a JSON value as the converters' messages name it.
QString jsonKindName(const Json& value);

}  // namespace verdane::json
