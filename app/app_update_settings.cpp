/*
 * Fills two hooks of the settings pages from the updates feature. One opens the update page; the
 * other starts without an answer and is filled in by a background task.
 */
#include "app/app_update_settings.h"

#include "core/di/container_wiring.h"
#include "core/di/guard.h"
#include "core/platform/container_tasks.h"
#include "features/settings/application/settings_hooks.h"
#include "features/updates/application/update_providers.h"
#include "features/updates/application/website_updates_allowed.h"
#include "features/updates/presentation/open_app_updates.h"

#include <memory>
#include <optional>

namespace verdane {
namespace {

// Without a minimum build, 0 is passed on.
QCoro::Task<> openUpdatePage(QWidget* context, std::optional<int> minimumBuild) {
    auto opening = openAppUpdates(context, minimumBuild.value_or(0));
    co_await std::move(opening);
}

// Asks once and publishes the answer; "no" until then, as without an answer.
QCoro::Task<> learnWebsiteUpdates(std::shared_ptr<WebsiteUpdatesAllowed> allowance,
                                  std::shared_ptr<StateController<std::optional<bool>>> hook) {
    // The guard is taken before the wait and tested after it. If asking throws, nothing is
    // published and the hook keeps its empty value.
    const auto alive = guardOf(hook.get());
    auto asking = allowance->value();
    const bool allowed = co_await std::move(asking);
    if (alive) {
        hook->setState(allowed);
    }
}

}  // namespace

void updateSettingsWiring(ContainerWiring& wiring) {
    wiring.addOverride(
        openAppUpdatesProvider.overrideWith([](Ref&) { return std::make_shared<AppUpdatesOpener>(openUpdatePage); }));
    wiring.addOverride(websiteUpdatesAllowedHookProvider.overrideWith([](Ref& ref) {
        auto hook = std::make_shared<StateController<std::optional<bool>>>(std::optional<bool>());
        // The hook is returned without waiting for the answer. The task shares ownership of it, so
        // the pointer stays valid until the task ends.
        ref.read(containerTasksProvider)->start(learnWebsiteUpdates(ref.read(websiteUpdatesAllowedProvider), hook));
        return hook;
    }));
}

}  // namespace verdane
