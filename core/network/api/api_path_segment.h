#pragma once
// An id placed in a request path, as exactly one path segment:
//
//   client->get(QStringLiteral("/inspirations/") + apiPathSegment(inspirationId));
//
// Everything but ASCII letters, digits, "-", "_" and "~" is percent-encoded
// (UTF-8), "." included, so "a/b", "a?b", "a#b" and "%2E%2E" stay inside their
// segment. An id that no encoding keeps from naming another endpoint or that
// cannot be sent ("", "." and "..", or one holding a control character) is
// refused with a ValidationException before any request is made.
#include <QString>

namespace verdane {

QString apiPathSegment(const QString& id);

}  // namespace verdane
