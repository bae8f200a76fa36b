/*
 * Starts the home refreshes, waits for their combined outcome and reports it only if view,
 * container and account are still those it began with.
 */
#include "features/verdane/application/verdane_refresh.h"

#include "features/auth/application/auth_providers.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/application/verdane_providers.h"

#include <QPointer>
#include <QWidget>

namespace verdane {

// Holds an empty function by default, so the pointer is valid but its target must be tested before
// a call.
const Provider<PracticeHomeRefresh> practiceHomeRefreshProvider{
    "practiceHomeRefreshProvider", [](Ref&) { return std::make_shared<PracticeHomeRefresh>(); }};

QCoro::Task<RefreshOutcome> refreshVerdaneHome(QWidget* view, ProviderContainer& container) {
    const QPointer<QWidget> shown(view);
    // View and container may both be gone after the await, so guards for them are taken before it.
    const auto alive = guardOf(&container);
    const auto plugins = container.read(pluginControllerProvider);
    const QString userId = *container.read(currentUserIdProvider);

    std::vector<QCoro::Task<bool>> refreshes;
    refreshes.push_back(container.read(verdaneControllerProvider)->refreshHomePage());
    if (plugins->isEnabled(plugin_ids::sixTimesBook) || plugins->isEnabled(plugin_ids::customPractice)) {
        if (const auto practice = container.read(practiceHomeRefreshProvider); *practice) {
            refreshes.push_back((*practice)(container, false));
        }
    }
    auto collecting = collectRefreshOutcome(std::move(refreshes));
    const RefreshOutcome outcome = co_await std::move(collecting);
    // The order matters: the container may be read only once alive has confirmed it still exists.
    if (shown && alive && *container.read(currentUserIdProvider) == userId) {
        showRefreshFeedback(shown, outcome);
    }
    co_return outcome;
}

}  // namespace verdane
