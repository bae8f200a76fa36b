/*
 * Turns user changes, application state, a periodic timer and three data sources into calls of
 * refresh(), which synchronizes the reminder controller. Each source is followed on two levels: a
 * provider subscription notices that the notifier object was replaced, and a Qt connection notices
 * that its state changed. Both lead to changed(), which delays the refresh. What a source delivers
 * first is recorded as a baseline and causes no refresh, since the one at startup covers it.
 * Clicks take a separate path, from the controller's handler through open() to openNow().
 */
#include "features/reminders/presentation/reminder_coordinator.h"

#include "core/di/state_notifier.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/practice/application/practice_providers.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/application/reminder_providers.h"
#include "features/reminders/presentation/reminder_pages.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace verdane {

ReminderCoordinator::ReminderCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                         std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent),
      container_(container),
      timers_(std::move(timers)),
      controller_(container.read(reminderControllerProvider)),
      periodic_(timers_, std::chrono::seconds(300), [this] {
          if (resumed_) {
              refresh();
          }
      }) {
    setObjectName(QStringLiteral("reminder-coordinator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ReminderCoordinator::setLifecycleState);
    }
    // The controller is shared and can outlive this widget, so the handler holds a QPointer and
    // ignores a payload that arrives once the widget is gone.
    controller_->setOnOpen([self = QPointer<ReminderCoordinator>(this)](Json payload) {
        if (self) {
            self->open(ReminderClick::fromJson(payload));
        }
    });
    periodic_.start();
    // Read before listening, so that a notification which leaves the id unchanged is recognised
    // and causes no refresh.
    lastUser_ = *container_.read(currentUserIdProvider);
    userSubscription_ = container_.listen(currentUserIdProvider, [this] {
        const QString user = *container_.read(currentUserIdProvider);
        if (user != lastUser_) {
            lastUser_ = user;
            refresh();
        }
    });
    plansSubscription_ = container_.listen(practicePlansProvider, [this] { followPlans(); });
    calendarSubscription_ = container_.listen(practiceCalendarProvider, [this] { followCalendar(); });
    operationsSubscription_ = container_.listen(offlineOperationsProvider, [this] { followOperations(); });
    // Runs from the event loop, after the constructor has returned. The follow calls come first so
    // that the baselines are set by the time refresh() starts.
    firstFrame_ = timers_->start(std::chrono::milliseconds(0), [this] {
        followPlans();
        followCalendar();
        followOperations();
        refresh();
    });
}

// The QPointer in the click handler turns null in the base class destructor, after the members
// here are destroyed, so the handler is removed explicitly while they still exist.
ReminderCoordinator::~ReminderCoordinator() {
    periodic_.stop();
    debounce_.reset();
    controller_->setOnOpen({});
}

// Any state but active, including merely inactive, makes the periodic ticks do nothing; the timer
// itself keeps running.
void ReminderCoordinator::setLifecycleState(Qt::ApplicationState state) {
    resumed_ = state == Qt::ApplicationActive;
    if (resumed_) {
        refresh();
    }
}

void ReminderCoordinator::refresh() {
    if (*container_.read(currentUserIdProvider) != QLatin1String("guest")) {
        (*container_.read(reminderUnreadRefreshProvider))(container_);
    }
    // Runs for guests too, unlike the unread count above. The result is dropped, so refresh()
    // neither waits for the outcome nor reports it.
    auto synchronizing = controller_->synchronize();
    Q_UNUSED(synchronizing);
}

void ReminderCoordinator::changed() {
    debounce_ = timers_->start(std::chrono::seconds(1), [this] { refresh(); });
}

// Moves the state connection from the old notifier to the new one and keeps the new one alive in
// `held`. The check runs even when the notifier is the same or null, so a check must cope with
// both.
void ReminderCoordinator::watch(std::shared_ptr<StateNotifierBase>& held, std::shared_ptr<StateNotifierBase> next,
                                QMetaObject::Connection& connection, void (ReminderCoordinator::*check)()) {
    if (next != held) {
        QObject::disconnect(connection);
        held = std::move(next);
        if (held) {
            connection = connect(held.get(), &StateNotifierBase::stateChanged, this, check);
        }
    }
    (this->*check)();
}

// The practice sources need a signed-in account; without one there is nothing to follow.
void ReminderCoordinator::followPlans() {
    // A throwing read leaves `next` null, which makes watch() let go of the old notifier.
    // lastPlans_ survives this, so plans that appear later are compared with the last list seen.
    std::shared_ptr<StateNotifierBase> next;
    try {
        next = container_.read(practicePlansProvider);
    } catch (...) {
    }
    watch(plans_, std::move(next), plansConnection_, &ReminderCoordinator::plansChanged);
}

void ReminderCoordinator::followCalendar() {
    std::shared_ptr<StateNotifierBase> next;
    try {
        next = container_.read(practiceCalendarProvider);
    } catch (...) {
    }
    watch(calendar_, std::move(next), calendarConnection_, &ReminderCoordinator::calendarChanged);
}

void ReminderCoordinator::followOperations() {
    std::shared_ptr<StateNotifierBase> next;
    try {
        next = container_.read(offlineOperationsProvider);
    } catch (...) {
    }
    // Taken before operations_ is overwritten. Losing the queue's notifier counts as a change,
    // while gaining one after having none does not. State changes go straight to changed(), with
    // no comparison.
    const bool first = !operations_;
    if (next != operations_) {
        QObject::disconnect(operationsConnection_);
        operations_ = std::move(next);
        if (operations_) {
            operationsConnection_ = connect(operations_.get(), &StateNotifierBase::stateChanged, this,
                                            &ReminderCoordinator::changed);
        }
        if (!first) {
            changed();
        }
    }
}

void ReminderCoordinator::plansChanged() {
    const auto* source = dynamic_cast<PracticePlansSource*>(plans_.get());
    if (!source || !source->state().hasValue()) {
        return;
    }
    std::vector<const void*> identities;
    for (const PracticePlan& plan : source->state().value()) {
        identities.push_back(plan.identity());
    }
    // Compares identity pointers in order, so a reordered list counts as a change. An empty list
    // is a valid baseline, distinct from no list yet: going from empty to one plan triggers a
    // refresh.
    if (lastPlans_ && *lastPlans_ == identities) {
        return;
    }
    const bool first = !lastPlans_;
    lastPlans_ = std::move(identities);
    if (!first) {
        changed();
    }
}

void ReminderCoordinator::calendarChanged() {
    const auto* source = dynamic_cast<PracticeCalendarSource*>(calendar_.get());
    if (!source || !source->state().hasValue()) {
        return;
    }
    const std::optional<PracticeCalendar>& calendar = source->state().value();
    // A loaded state without a calendar is stored as a null pointer, which differs from an unset
    // lastCalendar_. A first calendar created later therefore counts as a change.
    const void* identity = calendar ? static_cast<const void*>(&calendar->json()) : nullptr;
    if (lastCalendar_ == identity) {
        return;
    }
    const bool first = !lastCalendar_;
    lastCalendar_ = identity;
    if (!first) {
        changed();
    }
}

// The click is moved into the callback because it is used after this call returns. Each click
// keeps its own timer handle, so a second click does not replace the first.
void ReminderCoordinator::open(ReminderClick click) {
    // After the next frame, as a click arrives from outside the event that shows pages.
    opening_.push_back(timers_->start(std::chrono::milliseconds(0), [this, click = std::move(click)] {
        openNow(click);
    }));
}

void ReminderCoordinator::openNow(const ReminderClick& click) {
    // Read when the page is about to open, so a user change since the click is taken into account.
    const QString user = *container_.read(currentUserIdProvider);
    if (user == QLatin1String("guest") || !click.belongsTo(user)) {
        return;
    }
    const std::shared_ptr<ReminderPages> pages = container_.read(reminderPagesProvider);
    if (click.opensCalendar()) {
        pages->calendar(this, container_);
        return;
    }
    // An unknown practice type opens nothing.
    std::optional<PracticeType> type;
    try {
        type = parsePracticeType(click.practiceType());
    } catch (...) {
        return;
    }
    pages->practiceHome(this, container_, *type);
}

}  // namespace verdane
