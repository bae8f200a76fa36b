#pragma once
// The only code that talks to the desktop about practice reminders. It owns
// the notification ids 740000 to 740059, replaces the whole scheduled set on
// request, reports whether notifications can be shown, and turns a clicked
// reminder (or the runner's "openReminder" call on the features channel)
// back into a payload for the reminder coordinator.
#include "core/json/json.h"
#include "core/storage/operation_chain.h"
#include "features/reminders/domain/practice_reminder.h"

#include <QCoroTask>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class LocalNotifications;
class PlatformMessenger;

class PracticeReminderService : public std::enable_shared_from_this<PracticeReminderService> {
public:
    static constexpr int kFirstReminderId = 740000;
    static constexpr int kReminderIds = 60;

    PracticeReminderService(std::shared_ptr<LocalNotifications> notifications,
                            std::shared_ptr<PlatformMessenger> messenger, std::function<qint64()> clock = {});

    // Runs once; later calls wait for the same start.
    QCoro::Task<> initialize();
    // {"notifications", "exact"}: true only while the desktop's notification service answers.
    QCoro::Task<Json> permission(bool request = false);
    // Cancels the reserved ids, then schedules at most 60 of the expanded reminders that lie ahead:
    // {"scheduled", "total", "needsRefresh", "through"}.
    QCoro::Task<Json> replace(QString userId, std::vector<PracticeReminder> reminders);
    QCoro::Task<> cancelPracticeReminders();
    bool calendarSupported() const { return false; }
    // Fails at once: this platform offers no calendar export.
    QCoro::Task<qint64> synchronizeCalendar(QString userId, std::vector<PracticeReminder> reminders,
                                            bool requestPermission = false);
    QCoro::Task<> clearCalendar(bool requestPermission = false);

    // Set by the reminder coordinator while it is shown.
    void setOnOpen(std::function<void(Json payload)> onOpen) { onOpen_ = std::move(onOpen); }
    // A clicked reminder's payload (its JSON text or a map): handed to onOpen when it is a map.
    void open(const QVariant& payload);

private:
    QCoro::Task<> runInitialize();

    std::shared_ptr<LocalNotifications> notifications_;
    std::shared_ptr<PlatformMessenger> messenger_;
    std::function<qint64()> clock_;
    std::function<void(Json)> onOpen_;
    OperationChain initializing_;
    bool initialized_ = false;
};

}  // namespace verdane
