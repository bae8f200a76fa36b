#pragma once
// The request paths of one notification: its id goes in as exactly one path
// segment (apiPathSegment), and an id that cannot be one ("", ".", "..") is
// refused with a ValidationException before any request is made.
#include <QString>

namespace verdane {

// "/notifications/" + the encoded id.
QString notificationPath(const QString& notificationId);
// notificationPath + "/read".
QString notificationReadPath(const QString& notificationId);

}  // namespace verdane
