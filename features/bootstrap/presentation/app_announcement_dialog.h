#pragma once
// A start-up announcement: its title and selectable content, "Remind me
// later" (false) or "Don't remind again" (true). Tapping outside does not close it.
#include "features/bootstrap/domain/app_bootstrap_data.h"

#include <QCoroTask>
#include <QVariant>

#include <optional>

class QWidget;

namespace verdane {

QCoro::Task<std::optional<QVariant>> showAppAnnouncementDialog(QWidget* context, AppAnnouncement announcement);

}  // namespace verdane
