/*
 * Keeps one process-wide LocalNotifications in a function-local static, which the provider reads.
 * Until another is installed, it is an implementation whose calls complete at once: nothing is
 * scheduled, there is no launch payload, and available() gives false.
 */
#include "core/platform/local_notifications.h"

namespace verdane {
namespace {

class NoLocalNotifications : public LocalNotifications {
public:
    QCoro::Task<std::optional<QString>> initialize(TapCallback) override { co_return std::nullopt; }
    QCoro::Task<> schedule(int, QString, QString, qint64, QString) override { co_return; }
    QCoro::Task<> cancel(int) override { co_return; }
    QCoro::Task<bool> available() override { co_return false; }
};

std::shared_ptr<LocalNotifications>& localNotificationsSlot() {
    static std::shared_ptr<LocalNotifications> slot = std::make_shared<NoLocalNotifications>();
    return slot;
}

}  // namespace

std::shared_ptr<LocalNotifications> processLocalNotifications() { return localNotificationsSlot(); }

// Only later reads of the slot see the new object; whoever took the earlier pointer keeps using
// that one.
void installProcessLocalNotifications(std::shared_ptr<LocalNotifications> notifications) {
    localNotificationsSlot() = std::move(notifications);
}

const Provider<LocalNotifications> localNotificationsProvider{"localNotificationsProvider",
                                                              [](Ref&) { return processLocalNotifications(); }};

}  // namespace verdane
