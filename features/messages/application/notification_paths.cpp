/*
 * Builds the request paths of one notification; the read path extends the plain one, so both
 * encode the id alike.
 */
#include "features/messages/application/notification_paths.h"

#include "core/network/api/api_path_segment.h"

namespace verdane {

QString notificationPath(const QString& notificationId) {
    return QStringLiteral("/notifications/") + apiPathSegment(notificationId);
}

QString notificationReadPath(const QString& notificationId) {
    return notificationPath(notificationId) + QStringLiteral("/read");
}

}  // namespace verdane
