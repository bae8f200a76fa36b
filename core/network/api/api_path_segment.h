#pragma once
// An id placed in a request path, as exactly one path segment:
//
//   client->get(QStringLiteral("/inspirations/") + apiPathSegment(inspirationId));
//
// Everything but ASCII letters, digits, "-", "_" and "~" is percent-encoded
// (UTF-8), "." included, so "a/b", "a?b", "a#b" and "%2E%2E" stay inside their
// segment. "", "." and "..", which would drop or climb a segment however they
// are written, and ids holding a control character are refused with a
// ValidationException before any request is made. (The request address shows
// an encoded "." as "." again; with those refused, no dot segment remains.)
#include <QString>

namespace verdane {

QString apiPathSegment(const QString& id);

}  // namespace verdane
