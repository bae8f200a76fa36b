/*
 * Schedules practice reminders through LocalNotifications and passes clicked ones to the
 * registered callback. replace() first waits for initialize(), cancels the reserved ids, expands
 * and sorts the list on a worker, then schedules the earliest entries one by one. Clicks come in
 * by three routes, the notification callback, the "openReminder" channel call and the launch
 * payload, and all meet in open(). initialize(), permission() and replace() hold the service
 * itself across their waits, so its release elsewhere cannot pull it away from under them.
 */
#include "features/reminders/infrastructure/practice_reminder_service.h"

#include "core/error/platform_errors.h"
#include "core/file/features_channel.h"
#include "core/platform/channel_json.h"
#include "core/platform/local_notifications.h"
#include "core/platform/blocking_work.h"
#include "core/platform/platform_channel.h"
#include "features/reminders/infrastructure/released_on_worker.h"

#include <QDateTime>

#include <algorithm>

namespace verdane {
namespace {

constexpr qint64 kReminderRepeatDay = 86'400'000;

QCoro::Task<QVariant> reminderNoAnswer() { co_return QVariant(); }

struct ExpandedReminders {
    std::vector<PracticeReminder> reminders;
    // Set by a daily reminder even when all its copies have passed, so the result still asks for a
    // refresh.
    bool anyDaily = false;
};

// The reminders still ahead, each daily one as its next 14 days, sorted by time.
ExpandedReminders expandedReminders(const std::vector<PracticeReminder>& reminders, qint64 now) {
    ExpandedReminders out;
    for (const PracticeReminder& reminder : reminders) {
        if (!reminder.daily) {
            // Strictly later: a reminder due exactly at `now` is dropped.
            if (reminder.at > now) {
                out.reminders.push_back(reminder);
            }
            continue;
        }
        out.anyDaily = true;
        // With a daily reminder due one hour ago, j = 0 is dropped and j = 1 to 13 stay: 13
        // copies, the first 23 hours ahead.
        for (int j = 0; j < 14; ++j) {
            PracticeReminder copy = reminder;
            // The suffix keeps the copies' keys apart: "k" becomes "k:0" to "k:13".
            copy.key = reminder.key + QLatin1Char(':') + QString::number(j);
            copy.at = reminder.at + j * kReminderRepeatDay;
            copy.daily = false;
            copy.windowed = false;
            if (copy.at > now) {
                out.reminders.push_back(std::move(copy));
            }
        }
    }
    // Stable, so reminders at the same time keep their input order, also where the limit of 60
    // cuts between them.
    std::stable_sort(out.reminders.begin(), out.reminders.end(),
                     [](const PracticeReminder& a, const PracticeReminder& b) { return a.at < b.at; });
    return out;
}

}  // namespace

// An empty clock falls back to the system time in milliseconds since the epoch, the unit that `at`
// is compared in.
PracticeReminderService::PracticeReminderService(std::shared_ptr<LocalNotifications> notifications,
                                                 std::shared_ptr<PlatformMessenger> messenger,
                                                 std::function<qint64()> clock)
    : notifications_(std::move(notifications)),
      messenger_(std::move(messenger)),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

QCoro::Task<> PracticeReminderService::initialize() {
    const auto self = shared_from_this();
    OperationChain::Turn turn = initializing_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    // Tested only after the turn has come, so a caller that waited behind the first start finds it
    // done. The flag is set after runInitialize() succeeds; if that throws, the next call tries
    // again.
    if (self->initialized_) {
        co_return;
    }
    auto running = self->runInitialize();
    co_await std::move(running);
    self->initialized_ = true;
}

QCoro::Task<> PracticeReminderService::runInitialize() {
    // The handlers are kept by objects this service owns, so a strong pointer in them could form a
    // cycle that never frees the service.
    const std::weak_ptr<PracticeReminderService> weak = weak_from_this();
    messenger_->setAppMethodCallHandler(kFeaturesChannel, [weak](QString method, QVariant arguments) {
        if (const auto self = weak.lock(); self && method == QLatin1String("openReminder")) {
            self->open(arguments);
        }
        return reminderNoAnswer();
    });
    auto starting = notifications_->initialize([weak](QString payload) {
        if (const auto self = weak.lock()) {
            self->open(payload);
        }
    });
    const std::optional<QString> launch = co_await std::move(starting);
    // A launch payload goes through open() like any later click, so onOpen_ must be set by now or
    // the payload is dropped.
    if (launch) {
        open(*launch);
    }
}

QCoro::Task<Json> PracticeReminderService::permission(bool) {
    const auto self = shared_from_this();
    auto starting = initialize();
    co_await std::move(starting);
    auto asking = self->notifications_->available();
    const bool available = co_await std::move(asking);
    // Only "notifications" is looked up; "exact" is fixed at true, and the request flag changes
    // nothing.
    co_return Json{{"notifications", available}, {"exact", true}};
}

QCoro::Task<> PracticeReminderService::cancelPracticeReminders() {
    const std::shared_ptr<LocalNotifications> notifications = notifications_;
    // Goes through the whole id range, because the number scheduled by an earlier call, or an
    // earlier run of the app, is not kept.
    for (int i = 0; i < kReminderIds; ++i) {
        auto cancelling = notifications->cancel(kFirstReminderId + i);
        co_await std::move(cancelling);
    }
}

QCoro::Task<Json> PracticeReminderService::replace(QString, std::vector<PracticeReminder> reminders) {
    const auto self = shared_from_this();
    auto starting = initialize();
    co_await std::move(starting);
    // Must finish before scheduling starts: the new reminders reuse the same ids, and a late
    // cancel would remove them.
    auto cancelling = self->cancelPracticeReminders();
    co_await std::move(cancelling);
    // A time that has passed while the list was built is left out: it would be shown late or refused.
    // Expanding and sorting thousands of reminders runs on a worker; the list comes back as a pointer.
    auto expanding = runBlocking([reminders = std::move(reminders), now = self->clock_()] {
        return std::make_shared<ExpandedReminders>(expandedReminders(reminders, now));
    });
    std::shared_ptr<ExpandedReminders> prepared = co_await std::move(expanding);
    const std::vector<PracticeReminder>& expanded = prepared->reminders;
    const bool anyDaily = prepared->anyDaily;
    const qsizetype total = qsizetype(expanded.size());
    const qsizetype kept = std::min<qsizetype>(total, kReminderIds);
    const std::shared_ptr<LocalNotifications> notifications = self->notifications_;
    // The list is sorted, so the limit keeps the earliest reminders and the id is simply 740000
    // plus the position.
    for (qsizetype i = 0; i < kept; ++i) {
        const PracticeReminder& reminder = expanded[size_t(i)];
        auto scheduling = notifications->schedule(kFirstReminderId + int(i), reminder.title, reminder.body,
                                                  reminder.at, QString::fromStdString(reminder.payload));
        co_await std::move(scheduling);
    }
    // Read before the release below, since `expanded` refers into `prepared`. It is null when
    // nothing was scheduled.
    const Json through = kept > 0 ? Json(expanded[size_t(kept - 1)].at) : Json();
    releaseOnWorker(std::move(prepared));
    // Six daily reminders, all still ahead today, expand to 84: 60 are scheduled, which covers ten
    // days, and needsRefresh is true. A single one gives 14 of 14 and still needs a refresh, as
    // its copies run out.
    co_return Json{{"scheduled", kept}, {"total", total}, {"needsRefresh", kept < total || anyDaily}, {"through", through}};
}

QCoro::Task<qint64> PracticeReminderService::synchronizeCalendar(QString, std::vector<PracticeReminder>, bool) {
    // The co_return below is never reached, but it makes this a coroutine: the error arrives when
    // the task is awaited, not at the call.
    throw UnsupportedError(QStringLiteral("此平台使用 APP 系统提醒"));
    co_return 0;
}

QCoro::Task<> PracticeReminderService::clearCalendar(bool requestPermission) {
    const std::shared_ptr<PlatformMessenger> messenger = messenger_;
    auto calling = messenger->invoke(kFeaturesChannel, QStringLiteral("clearPracticeCalendar"),
                                     QVariantMap{{QStringLiteral("requestPermission"), requestPermission}});
    co_await std::move(calling);
}

void PracticeReminderService::open(const QVariant& payload) {
    Json value;
    if (payload.typeId() == QMetaType::QString) {
        // A notification carries its payload as JSON text; text that does not parse is ignored
        // without an error.
        const std::optional<Json> parsed = json::parse(payload.toString());
        if (!parsed) {
            return;
        }
        value = *parsed;
    } else {
        value = jsonFromChannelValue(payload);
    }
    if (value.is_object() && onOpen_) {
        // Called through a copy, because the callback may itself call setOnOpen() and so destroy
        // the function that is running.
        const std::function<void(Json)> onOpen = onOpen_;
        onOpen(value);
    }
}

}  // namespace verdane
