/*
 * Runs the start-up check as a chain of coroutines. One pass asks the service for bootstrap data,
 * shows at most one prompt from it, and then turns to the website's manifest. The constructor
 * queues the first pass; later ones come from the app becoming active or from sign-in and route
 * changes. checking_ keeps passes from overlapping, and lastPromptedBuild_ is shared by the
 * service and website paths so that one does not repeat the build the other has just offered. The
 * widget can be destroyed during an await, so a guard is tested before members are used again.
 */
#include "features/bootstrap/presentation/app_bootstrap_coordinator.h"

#include "core/navigation/app_route_path.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/auth/application/auth_providers.h"
#include "features/bootstrap/application/app_bootstrap_source.h"
#include "features/bootstrap/application/bootstrap_providers.h"
#include "features/bootstrap/presentation/app_announcement_dialog.h"
#include "features/bootstrap/presentation/app_update_dialog.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr qint64 kThrottleMicros = 3'000'000;
// 6 × 3,600 s = 21,600 s, in microseconds like the clock's readings.
constexpr qint64 kWebsiteSpacingMicros = 21'600'000'000;

std::function<qint64()> steadyMicros() {
    // Shared, so that copies of the returned function read the same timer and their values stay
    // comparable.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed() / 1000; };
}

// `updateUrl` as an address, the product website without one; nothing when it does not parse.
std::optional<QUrl> updateTarget(const ClientVersionPolicy& policy) {
    // Strict mode makes a malformed address invalid where Qt would otherwise try to repair it; the
    // prompt then gets no target.
    const QUrl url(policy.updateUrl.value_or(kProductWebsiteUrl), QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

// No earlier time counts as far enough apart. With a spacing of 3,000,000 and a last start at
// 1,000,000, the next is allowed from 4,000,000 on.
bool spaced(const std::optional<qint64>& last, qint64 now, qint64 spacing) { return !last || now - *last >= spacing; }

}  // namespace

AppBootstrapCoordinator::AppBootstrapCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                                 Options options)
    : QWidget(parent), container_(container), clock_(std::move(options.clock)) {
    setObjectName(QStringLiteral("app-bootstrap-coordinator"));
    if (!clock_) {
        clock_ = steadyMicros();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &AppBootstrapCoordinator::setLifecycleState);
    }
    container_.read(isLoggedInProvider);
    container_.read(currentAppRoutePathProvider);
    // The announcement gate has two conditions and either may be the last to come true, so both
    // are watched.
    signInSubscription_ = container_.listen(isLoggedInProvider, [this] { handleAnnouncementGateChanged(); });
    routeSubscription_ = container_.listen(currentAppRoutePathProvider, [this] { handleAnnouncementGateChanged(); });
    // After the first frame.
    QTimer::singleShot(0, this, [this] {
        // A QCoro task starts on the call and runs on after its handle is gone, so nothing has to
        // wait for it here.
        auto checking = checkBootstrap();
        Q_UNUSED(checking);
    });
}

void AppBootstrapCoordinator::setLifecycleState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        auto checking = checkBootstrap();
        Q_UNUSED(checking);
    }
}

bool AppBootstrapCoordinator::canShowAnnouncement() const {
    return *container_.read(isLoggedInProvider) &&
           container_.read(currentAppRoutePathProvider)->state() == QLatin1String("/verdane");
}

QWidget* AppBootstrapCoordinator::dialogContext() { return isVisible() ? this : nullptr; }

void AppBootstrapCoordinator::handleAnnouncementGateChanged() {
    if (!canShowAnnouncement()) {
        return;
    }
    // On the next frame, once the route that opened the gate is shown.
    QTimer::singleShot(0, this, [this] {
        // A sign-out or another route change may have closed the gate since the timer was set.
        if (!canShowAnnouncement()) {
            return;
        }
        // With an answer in hand the announcement needs no new request. Otherwise a check starts
        // regardless of the 3 s spacing, so one that failed a second ago does not hold it back.
        if (bootstrapLoaded_) {
            auto announcing = announceQuietly();
            Q_UNUSED(announcing);
        } else {
            auto checking = checkBootstrap(true);
            Q_UNUSED(checking);
        }
    });
}

QCoro::Task<> AppBootstrapCoordinator::announceQuietly() {
    // showAnnouncementIfNeeded() rethrows dialog and storage failures, and no caller awaits this
    // task to receive them.
    try {
        auto announcing = showAnnouncementIfNeeded(lastAnnouncement_);
        co_await std::move(announcing);
    } catch (...) {
        // Shown again at the next check.
    }
}

QCoro::Task<> AppBootstrapCoordinator::checkBootstrap(bool ignoreThrottle) {
    // Applies even when the throttle is ignored: a running pass or an open dialog turns the new
    // one away.
    if (checking_ || dialogShowing_) {
        co_return;
    }
    const qint64 now = clock_();
    if (!ignoreThrottle && !spaced(lastCheckAt_, now, kThrottleMicros)) {
        co_return;
    }
    checking_ = true;
    // Noted before the request goes out, so a failed check also counts towards the spacing.
    lastCheckAt_ = now;
    const auto self = guardOf(this);
    try {
        const std::shared_ptr<AppRuntimeInfo> runtime = container_.read(appRuntimeInfoProvider);
        if (runtime) {
            const std::shared_ptr<AppBootstrapSource> source = container_.read(appBootstrapSourceProvider);
            auto asking = source->bootstrap(*runtime);
            const AppBootstrapData data = co_await std::move(asking);
            if (!self) {
                co_return;
            }
            // Set only once an answer has arrived; until then an opening gate starts a full check.
            bootstrapLoaded_ = true;
            lastAnnouncement_ = data.announcement;
            auto allowing = source->websiteUpdatesAllowed();
            const bool allowed = co_await std::move(allowing);
            if (!self) {
                co_return;
            }
            const ClientVersionPolicy& policy = data.versionPolicy;
            // Kept as a member because checkWebsiteUpdate() stands back while a forced update is
            // due. A failed request leaves the earlier value in place.
            forceUpdateRequired_ = allowed && policy.forceUpdate;
            if (forceUpdateRequired_) {
                auto prompting = showUpdate(policy, *runtime, true);
                co_await std::move(prompting);
            } else {
                // An announcement goes before an optional update. When one was shown, the build is
                // not noted as prompted, so a later pass can still offer it.
                auto announcing = showAnnouncementIfNeeded(data.announcement);
                const bool shown = co_await std::move(announcing);
                if (!self) {
                    co_return;
                }
                const std::optional<qint64> latest = policy.latestBuildNumber;
                // Running build 41 with 42 as the latest prompts once; the next pass finds 42 in
                // lastPromptedBuild_ and stays quiet.
                if (allowed && !shown && latest && *latest > runtime->buildNumber && latest != lastPromptedBuild_) {
                    lastPromptedBuild_ = latest;
                    auto prompting = showUpdate(policy, *runtime, false);
                    co_await std::move(prompting);
                }
            }
        }
    } catch (...) {
        // The next resume tries again.
    }
    if (!self) {
        co_return;
    }
    // Reached after a failed or skipped bootstrap request too. checking_ stays set until this
    // ends, including the time its prompt is open.
    auto website = checkWebsiteUpdate();
    co_await std::move(website);
    if (self) {
        checking_ = false;
    }
}

QCoro::Task<bool> AppBootstrapCoordinator::showAnnouncementIfNeeded(std::optional<AppAnnouncement> announcement) {
    // Tests what needs no waiting before storage is read. The last condition holds back the
    // announcement this view showed most recently.
    if (!announcement || announcement->announcementId.isEmpty() || !announcement->published() ||
        !canShowAnnouncement() || dialogShowing_ || announcement->announcementId == shownAnnouncementId_) {
        co_return false;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<StorageService> storage = container_.read(storageServiceProvider);
    auto reading = storage->get<QString>(QString::fromLatin1(kDismissedAnnouncementKey));
    const std::optional<QString> dismissed = co_await std::move(reading);
    // The user may have signed out or left the page while storage was being read.
    if (!self || !canShowAnnouncement()) {
        co_return false;
    }
    QWidget* context = dialogContext();
    // Storage holds a single id, so a new announcement is shown even after an older one was
    // dismissed.
    if (!context || dismissed == announcement->announcementId) {
        co_return false;
    }
    // Noted before the dialog opens, so "Remind me later" also silences this id while the view
    // lives and shows no other. Only storage carries a dismissal over to the next start.
    shownAnnouncementId_ = announcement->announcementId;
    dialogShowing_ = true;
    // Holds the exception so that dialogShowing_ is cleared first; left set, it would block later
    // checks.
    std::exception_ptr failure;
    try {
        auto showing = showAppAnnouncementDialog(context, *announcement);
        const std::optional<QVariant> answer = co_await std::move(showing);
        if (answer && answer->toBool()) {
            // Uses the local storage reference, so the choice is saved even if this view went away
            // while the dialog was open.
            auto storing = storage->set(QString::fromLatin1(kDismissedAnnouncementKey), announcement->announcementId);
            co_await std::move(storing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        dialogShowing_ = false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return true;
}

QCoro::Task<> AppBootstrapCoordinator::showUpdate(ClientVersionPolicy policy, AppRuntimeInfo runtime, bool force) {
    if (dialogShowing_) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<AppBootstrapSource> source = container_.read(appBootstrapSourceProvider);
    auto allowing = source->websiteUpdatesAllowed();
    const bool allowed = co_await std::move(allowing);
    // The allowance is read afresh for each prompt, and another dialog may have opened during that
    // wait.
    if (!allowed || !self || dialogShowing_) {
        co_return;
    }
    QWidget* context = dialogContext();
    if (!context) {
        co_return;
    }
    dialogShowing_ = true;
    std::exception_ptr failure;
    try {
        auto showing = showAppUpdateDialog(context, AppUpdateDialogOptions{.policy = policy,
                                                                           .runtime = runtime,
                                                                           .target = updateTarget(policy),
                                                                           .force = force,
                                                                           .openUpdates = {},
                                                                           .launchUrl = {}});
        co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        dialogShowing_ = false;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> AppBootstrapCoordinator::checkWebsiteUpdate() {
    const qint64 now = clock_();
    // Leaving here does not use up the 6 h slot, so a check held back by a dialog or a forced
    // update can run on the next pass.
    if (!*container_.read(websiteUpdateChecksEnabledProvider) || dialogShowing_ || forceUpdateRequired_ ||
        !spaced(lastWebsiteCheckAt_, now, kWebsiteSpacingMicros)) {
        co_return;
    }
    // From here the slot is spent: a failed manifest read waits out the full spacing as well.
    lastWebsiteCheckAt_ = now;
    const auto self = guardOf(this);
    try {
        const std::shared_ptr<AppBootstrapSource> source = container_.read(appBootstrapSourceProvider);
        auto allowing = source->websiteUpdatesAllowed();
        const bool allowed = co_await std::move(allowing);
        if (!allowed || !self) {
            co_return;
        }
        auto looking = source->websiteUpdate();
        const std::optional<WebsiteUpdateOffer> offer = co_await std::move(looking);
        if (!self) {
            co_return;
        }
        // The manifest often names the build the service has already prompted for; that one is not
        // offered twice in a row.
        if (offer && !dialogShowing_ && offer->artifact.build != lastPromptedBuild_) {
            lastPromptedBuild_ = offer->artifact.build;
            // Shaped as a policy to reuse the update prompt. updateUrl stays unset, so the prompt
            // points to the product website.
            ClientVersionPolicy policy;
            policy.latestBuildNumber = offer->artifact.build;
            policy.latestVersion = offer->artifact.version;
            const UpdateHost& host = offer->host;
            // The offer brings its own host details, so this works even when
            // appRuntimeInfoProvider gives null.
            auto prompting = showUpdate(policy, AppRuntimeInfo{host.platform, host.version, host.build}, false);
            co_await std::move(prompting);
        }
    } catch (...) {
        // Tried again after the spacing.
    }
}

}  // namespace verdane
