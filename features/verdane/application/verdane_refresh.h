#pragma once
// The manual refresh of the home section: the action controller and, while a
// practice plugin is on, the practice home, with one short message about how
// it went. The home page's refresh and the main scaffold's refresh of the
// home section call it.
#include "core/di/provider.h"
#include "core/widgets/refresh/refresh_feedback.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace verdane {

// The practice home's refresh (`automatic` is false for a manual one): true
// when everything it read succeeded. The practice feature provides it; until
// then there is none and the home refresh covers the actions alone.
using PracticeHomeRefresh = std::function<QCoro::Task<bool>(ProviderContainer&, bool automatic)>;
extern const Provider<PracticeHomeRefresh> practiceHomeRefreshProvider;

// Refreshes and, while `view` is still shown and the account has not changed
// meanwhile, shows the outcome as a snack bar in `view`'s window.
QCoro::Task<RefreshOutcome> refreshVerdaneHome(QWidget* view, ProviderContainer& container);

}  // namespace verdane
