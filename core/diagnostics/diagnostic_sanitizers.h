#pragma once
// The validators that keep a diagnostic event free of personal data: codes,
// versions, methods and ids are kept only in their allowed shapes, URLs become
// route templates and stack traces shrink to positions in our own sources.
#include "core/json/json.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace verdane {

// The text when it matches "^[A-Z][A-Z_]{1,79}$".
std::optional<QString> safeCode(const Json& value);
std::optional<QString> safeCode(const QString& value);
// The text when it is a version ("1.2.3+4", at most 50 characters, led by a digit) or "unavailable".
std::optional<QString> safeVersion(const Json& value);
std::optional<QString> safeVersion(const QString& value);
// One of the HTTP methods or step kinds an event may name, else "OTHER".
QString safeMethod(const QString& method);
// The lower-cased text when it is a UUID in its hyphenated form.
std::optional<QString> validId(const Json& value);
std::optional<QString> validId(const QString& value);

// The route template of a URI: a sign-in or session path exactly, the ping
// path, "/api/<family>/*" for the known families, else "<other>". Only the
// path counts; host, query and fragment are never looked at.
QString safeRoute(const QUrl& uri);
// The same for a stored text; text that is not a URI counts as an empty one.
QString safeRoute(const QString& uriText);
// Every text safeRoute can give; each is its own route template.
const QSet<QString>& routeTemplates();

// Source positions of our own code in a stack trace, in order, at most 6.
// A position reads "verdane/<path>.<cpp|h>:<line>:<column>", where the path
// holds only ASCII letters, digits, underscores and slashes and may end in
// the generated-source suffix ".g".
QStringList safeStackLocations(const QString& trace);
// Whether the whole text is one such position.
bool isStackLocation(const QString& text);

inline constexpr int kMaximumStackLocations = 6;

}  // namespace verdane
