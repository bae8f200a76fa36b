#pragma once
// An invisible view around the signed-in application that decides when the
// practice reminders are refreshed (after the first frame, on resume, at once
// on a change of user, every 300 s in the foreground, and 1 s after the last
// change of the plans, the calendar or the offline queue) and opens the
// practice calendar or the practice home when the user clicks a reminder of
// the account that is signed in.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"
#include "features/reminders/domain/reminder_click.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class ReminderController;
class StateNotifierBase;

class ReminderCoordinator : public QWidget {
    Q_OBJECT
public:
    ReminderCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                        std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~ReminderCoordinator() override;

    void setLifecycleState(Qt::ApplicationState state);

private:
    void refresh();
    void changed();
    void open(ReminderClick click);
    void openNow(const ReminderClick& click);
    void followPlans();
    void followCalendar();
    void followOperations();
    void watch(std::shared_ptr<StateNotifierBase>& held, std::shared_ptr<StateNotifierBase> next,
               QMetaObject::Connection& connection, void (ReminderCoordinator::*check)());
    void plansChanged();
    void calendarChanged();

    ProviderContainer& container_;
    std::shared_ptr<OneShotTimers> timers_;
    std::shared_ptr<ReminderController> controller_;
    RepeatingTimer periodic_;
    std::unique_ptr<PendingTimer> debounce_;
    std::unique_ptr<PendingTimer> firstFrame_;
    std::vector<std::unique_ptr<PendingTimer>> opening_;
    bool resumed_ = true;
    QString lastUser_;
    std::optional<std::vector<const void*>> lastPlans_;
    std::optional<const void*> lastCalendar_;
    std::shared_ptr<StateNotifierBase> plans_;
    std::shared_ptr<StateNotifierBase> calendar_;
    std::shared_ptr<StateNotifierBase> operations_;
    QMetaObject::Connection plansConnection_;
    QMetaObject::Connection calendarConnection_;
    QMetaObject::Connection operationsConnection_;
    ProviderSubscription userSubscription_;
    ProviderSubscription plansSubscription_;
    ProviderSubscription calendarSubscription_;
    ProviderSubscription operationsSubscription_;
};

}  // namespace verdane
