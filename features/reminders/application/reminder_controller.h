#pragma once
// The one place that decides which practice reminders exist. Every refresh
// reads the signed-in user's reminder settings, the active plans with their
// upcoming occurrences and the calendar, leaves out what waits in the
// offline queue, builds the reminders and hands them to the reminder
// service, which replaces everything scheduled before. Refreshes run one at
// a time for the user current when each was asked; a sign-out or an account
// switch during a refresh schedules nothing for the other account.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/localization/app_localizations.h"
#include "core/storage/operation_chain.h"
#include "features/reminders/domain/practice_reminder.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AccountDocumentStore;
class OfflineRecordQueue;
class PracticeReminderService;
class PracticeRepository;
class PreferencesStore;

struct ReminderState {
    bool enabled = true;
    bool calendarEnabled = false;
    bool busy = false;
    std::optional<QString> error;
    // {"notifications", "exact"} of the last permission answer.
    Json permission = Json::object();
    // {"scheduled", "total", "needsRefresh", "through"} of the last replacement.
    Json result = Json::object();
    // Shared, so that a change of the state does not copy twenty thousand reminders on the UI thread.
    std::shared_ptr<const std::vector<PracticeReminder>> reminders = std::make_shared<std::vector<PracticeReminder>>();
    // The user the reminders were last prepared for in this process.
    std::optional<QString> owner;
};

struct ReminderControllerServices {
    // "guest" when nobody is signed in.
    std::function<QString()> currentUserId;
    std::function<QCoro::Task<>()> restored;
    std::shared_ptr<PreferencesStore> preferences;
    // None while nobody is signed in.
    std::function<std::shared_ptr<AccountDocumentStore>()> documents;
    std::function<std::shared_ptr<OfflineRecordQueue>()> queue;
    // Fails while nobody is signed in.
    std::function<std::shared_ptr<PracticeRepository>()> repository;
    std::function<AppLocalizations()> localizations;
    std::shared_ptr<PracticeReminderService> service;
    std::function<qint64()> clock;
};

class ReminderController : public StateNotifier<ReminderState> {
public:
    static inline const QString ownerKey = QStringLiteral("practice_reminder_owner");

    explicit ReminderController(ReminderControllerServices services);

    // Queues one refresh for the user current now; never fails (failures end in `error`).
    QCoro::Task<> synchronize();
    // Stores the switch, then refreshes; failures of the storing reach the caller.
    QCoro::Task<> setEnabled(bool enabled);
    // This platform has no calendar export: turning it on fails.
    QCoro::Task<> setCalendar(bool on);
    // Never fails: a failure shows in `error` with "计划已开始，提醒尚未设置：".
    QCoro::Task<> requestAfterPlanStarted();
    // What a clicked reminder's payload is handed to; none drops clicks.
    void setOnOpen(std::function<void(Json payload)> onOpen);

private:
    QString user() const;
    QCoro::Task<> refresh(QString user);
    QCoro::Task<> refreshSteps(QString user);
    void stop();

    ReminderControllerServices services_;
    OperationChain chain_;
};

}  // namespace verdane
