#pragma once
// The pages a clicked reminder opens, which belong to the practice pages
// above this feature: the practice calendar and the practice home of one
// practice type; and the refresh of the inbox's unread count. By default the
// app's placeholder page opens and nothing is refreshed; the features that
// own those pages override this.
#include "core/di/provider.h"
#include "features/practice/domain/practice_type.h"

#include <functional>

class QWidget;

namespace verdane {

struct ReminderPages {
    std::function<void(QWidget* context, ProviderContainer& container)> calendar;
    std::function<void(QWidget* context, ProviderContainer& container, PracticeType type)> practiceHome;
    std::function<void(ProviderContainer& container)> unreadChanged;
};

extern const Provider<ReminderPages> reminderPagesProvider;

}  // namespace verdane
