#pragma once
// The reminders feature's container entries.
#include "core/di/provider.h"

#include <functional>

namespace verdane {

class PracticeReminderService;
class ReminderController;

// The current time in epoch ms for the reminders; tests give one they move by hand.
using ReminderClock = std::function<qint64()>;
extern const Provider<ReminderClock> reminderClockProvider;
// One service for the app, over the process's desktop notifications.
extern const Provider<PracticeReminderService> reminderServiceProvider;
extern const Provider<ReminderController> reminderControllerProvider;

}  // namespace verdane
