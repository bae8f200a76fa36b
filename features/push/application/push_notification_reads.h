#pragma once
// The notification an opened push names, read for the account it was opened
// in, and its read mark (formats of the notification inbox).
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class HttpClient;

class PushNotificationReads {
public:
    explicit PushNotificationReads(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

    // GET "/notifications/" + id: the notification object.
    QCoro::Task<Json> notification(QString userId, QString notificationId) const;
    // POST "/notifications/" + id + "/read".
    QCoro::Task<> markRead(QString userId, QString notificationId) const;

private:
    std::shared_ptr<HttpClient> client_;
};

extern const Provider<PushNotificationReads> pushNotificationReadsProvider;

}  // namespace verdane
