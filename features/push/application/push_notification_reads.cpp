/*
 * Reads an opened push's notification and marks it read, each through a UserApi built for the user
 * id passed in, so the account is chosen per call and not held here.
 */
#include "features/push/application/push_notification_reads.h"

#include "core/network/api/api_client_providers.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api.h"

namespace verdane {

QCoro::Task<Json> PushNotificationReads::notification(QString userId, QString notificationId) const {
    const UserApi api(client_, std::move(userId));
    auto reading = api.get(QStringLiteral("/notifications/") + apiPathSegment(notificationId));
    co_return objectJson(co_await std::move(reading));
}

QCoro::Task<> PushNotificationReads::markRead(QString userId, QString notificationId) const {
    const UserApi api(client_, std::move(userId));
    auto marking = api.post(QStringLiteral("/notifications/") + apiPathSegment(notificationId) + QStringLiteral("/read"));
    co_await std::move(marking);
}

// Watching the client rebuilds this reader with it; an older reader keeps its own client through
// the shared pointer.
const Provider<PushNotificationReads> pushNotificationReadsProvider{
    "pushNotificationReadsProvider",
    [](Ref& ref) { return std::make_shared<PushNotificationReads>(ref.watch(httpClientProvider)); }};

}  // namespace verdane
