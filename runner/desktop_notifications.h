#pragma once
// Scheduled local notifications on a Linux desktop: a schedule kept in a file
// of the app-support folder (written atomically, re-armed at start) and shown
// through the freedesktop notification service on the session bus, with a
// "default" action whose click hands the payload back. One timer waits for
// the next time, at most a minute at once, so the schedule is checked against
// the wall clock after a suspend; an entry more than 15 minutes overdue (the
// app was closed, the machine asleep) is dropped, not shown late. Reminders
// show only while Verdane runs.
#include "core/platform/local_notifications.h"
#include "core/utils/one_shot_timers.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <memory>
#include <vector>

namespace verdane {

struct DesktopNotificationSettings {
    // "scheduled_notifications.json" in the app-support folder unless given.
    QString scheduleFile;
    // The session bus unless given.
    std::optional<QDBusConnection> bus;
    std::function<qint64()> clock;
    std::shared_ptr<OneShotTimers> timers;
};

class DesktopNotifications : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static constexpr qint64 kOverdueLimitMs = 15 * 60 * 1000;

    explicit DesktopNotifications(DesktopNotificationSettings settings = {});
    ~DesktopNotifications() override;

    QCoro::Task<std::optional<QString>> initialize(TapCallback onTap) override;
    QCoro::Task<> schedule(int id, QString title, QString body, qint64 at, QString payload) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<bool> available() override;

    struct Entry {
        int id = 0;
        QString title;
        QString body;
        qint64 at = 0;
        QString payload;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private Q_SLOTS:
    void actionInvoked(uint notificationId, const QString& action);
    void notificationClosed(uint notificationId, uint reason);

private:
    void load();
    // Writes the schedule file once the changes of this turn of the event loop are made.
    void save();
    // Hands the schedule to the writer: an atomic write flushes to disk, which
    // would hold the UI thread for many milliseconds.
    void write();
    void arm();
    void fire();
    void show(const Entry& entry);

    QString file_;
    QDBusConnection bus_;
    std::function<qint64()> clock_;
    std::shared_ptr<OneShotTimers> timers_;
    std::unique_ptr<PendingTimer> next_;
    std::vector<Entry> entries_;
    // Shown notifications by the service's id: their payloads.
    QHash<uint, QString> shown_;
    TapCallback onTap_;
    bool saveQueued_ = false;
    // One thread, so the writes land in the order of the changes.
    QThreadPool writer_;
};

}  // namespace verdane
