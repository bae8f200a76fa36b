#pragma once
// The pages a clicked reminder opens, which belong to the practice pages
// above this feature: the practice calendar and the practice home of one
// practice type. Without a calendar page the app's placeholder page opens.
//
// And the refresh of the inbox's unread count that each reminder refresh of a
// signed-in user sets off; the inbox lives in a feature above this one, so the
// app joins it in and by default nothing is refreshed.
#include "core/di/provider.h"
#include "features/practice/domain/practice_type.h"

#include <functional>

class QWidget;

namespace verdane {

struct ReminderPages {
    std::function<void(QWidget* context, ProviderContainer& container)> calendar;
    std::function<void(QWidget* context, ProviderContainer& container, PracticeType type)> practiceHome;
};

extern const Provider<ReminderPages> reminderPagesProvider;

using ReminderUnreadRefresh = std::function<void(ProviderContainer& container)>;

extern const Provider<ReminderUnreadRefresh> reminderUnreadRefreshProvider;

}  // namespace verdane
