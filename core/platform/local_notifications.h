#pragma once
// Scheduled local notifications: shown at a time, with a payload handed back
// when the user clicks one. The runner installs the desktop's implementation
// before the container exists; without one nothing is shown and the facility
// reports itself unavailable.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class LocalNotifications {
public:
    using TapCallback = std::function<void(QString payload)>;

    virtual ~LocalNotifications() = default;

    // Sets the callback of clicked notifications; the payload of the
    // notification that launched this process, if one did.
    virtual QCoro::Task<std::optional<QString>> initialize(TapCallback onTap) = 0;
    // Shows the notification at `at` (epoch ms), replacing a scheduled one of the same id.
    virtual QCoro::Task<> schedule(int id, QString title, QString body, qint64 at, QString payload) = 0;
    // Cancelling an id that is not scheduled is not an error.
    virtual QCoro::Task<> cancel(int id) = 0;
    // Whether notifications can be shown now.
    virtual QCoro::Task<bool> available() = 0;
};

// The facility of this process: the runner's, or one that shows nothing.
std::shared_ptr<LocalNotifications> processLocalNotifications();
void installProcessLocalNotifications(std::shared_ptr<LocalNotifications> notifications);

extern const Provider<LocalNotifications> localNotificationsProvider;

}  // namespace verdane
