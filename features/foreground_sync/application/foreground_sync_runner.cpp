/*
 * Collects the data domains that the current account's sync client reports as changed and
 * refreshes those that the displayed route shows. A report adds to the pending set and starts a
 * one-shot timer, whose expiry matches the set against the route. Route changes and a return to
 * the foreground start the same timer, so domains not shown now can wait for a later route.
 * Leaving the foreground pauses the client and drops the timer but keeps the set; a change of
 * account clears it.
 */
#include "features/foreground_sync/application/foreground_sync_runner.h"

#include "core/navigation/app_route_path.h"
#include "core/network/api/api_client_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/application/sync_refresh_routes.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace verdane {

ForegroundSyncRunner::ForegroundSyncRunner(ProviderContainer& container, QObject* parent, std::shared_ptr<OneShotTimers> timers)
    : QObject(parent), container_(container), timers_(std::move(timers)) {
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &ForegroundSyncRunner::setLifecycleState);
    }
    const auto followUser = [this] {
        if (userId_ == *container_.read(currentUserIdProvider)) {
            // The queued call reads the id afresh. If the account goes from A to B and back to A
            // within one turn, the call queued for B finds A, and serveAccount returns without
            // replacing the client.
            return;
        }
        // The account may change again within this turn; serve the one current when the turn ends.
        QTimer::singleShot(0, this, [this] { serveAccount(*container_.read(currentUserIdProvider)); });
    };
    userSubscription_ = container_.listen(currentUserIdProvider, followUser);
    routeSubscription_ = container_.listen(currentAppRoutePathProvider, [this] { schedule(); });
    followUser();
}

ForegroundSyncRunner::~ForegroundSyncRunner() {
    if (client_) {
        client_->pause();
    }
    applyTimer_.reset();
}

void ForegroundSyncRunner::setLifecycleState(Qt::ApplicationState state) {
    foreground_ = state == Qt::ApplicationActive;
    if (foreground_) {
        if (client_) {
            client_->resume();
        }
        schedule();
    } else {
        if (client_) {
            client_->pause();
        }
        applyTimer_.reset();
    }
}

// The old client, timer and pending set go before the new id is stored, so nothing gathered for
// one account is applied to another. The callback compares its own copy of the id, which drops
// late reports from an earlier client. In the background the new client stays unstarted until
// setLifecycleState resumes it.
void ForegroundSyncRunner::serveAccount(QString userId) {
    if (userId_ == userId) {
        return;
    }
    if (client_) {
        client_->pause();
    }
    applyTimer_.reset();
    invalidations_.clear();
    userId_ = userId;
    client_ = std::make_unique<ForegroundSyncClient>(
        container_.read(httpClientProvider), userId,
        [this, userId](const SyncDomainSet& domains) {
            if (userId_ == userId) {
                invalidations_.addAll(domains);
                schedule();
            }
        },
        timers_);
    if (foreground_) {
        client_->resume();
    }
}

// A running timer wins and the new delay is ignored: a report that arrives during a 10 second wait
// after a failure does not shorten that wait.
void ForegroundSyncRunner::schedule(std::chrono::milliseconds delay) {
    if (applyTimer_ && applyTimer_->active()) {
        return;
    }
    applyTimer_ = timers_->start(delay, [this] { applyPending(); });
}

SyncInvalidations::Refresh ForegroundSyncRunner::rowRefresh(const SyncDomainSet& domains,
                                                                 bool alsoRefreshesProfile) {
    const std::shared_ptr<SyncRefreshHooks> hooks = container_.read(syncRefreshHooksProvider);
    std::vector<SyncDomainRefresh> refreshes;
    for (const QString& domain : domains) {
        if (const auto it = hooks->refreshes.find(domain); it != hooks->refreshes.end()) {
            refreshes.insert(refreshes.end(), it->second.begin(), it->second.end());
        }
    }
    ProviderContainer* container = &container_;
    // The returned function may run after the runner is gone, so it holds a guarded pointer and
    // its own copy of the refreshes. The container is held by plain pointer and must outlive it.
    QPointer<ForegroundSyncRunner> owner(this);
    return [container, owner, refreshes, alsoRefreshesProfile] {
        if (alsoRefreshesProfile && owner) {
            owner->invalidations_.addAll({syncDomain::profile});
        }
        return runSyncRefreshes(*container, refreshes);
    };
}

void ForegroundSyncRunner::applyPending() {
    if (!foreground_ || invalidations_.isEmpty()) {
        return;
    }
    const QString route = container_.read(currentAppRoutePathProvider)->state();
    for (const SyncRefreshRow& row : syncRefreshRows()) {
        const bool pending = std::any_of(row.domains.begin(), row.domains.end(),
                                         [this](const QString& domain) { return invalidations_.contains(domain); });
        if (pending && row.shownOn(route)) {
            // The task is not awaited; the coroutine starts at once and carries on by itself, so
            // several rows can refresh side by side.
            auto refreshing = refresh(row.domains, rowRefresh(row.domains, row.alsoRefreshesProfile));
            Q_UNUSED(refreshing);
        }
    }
    const std::shared_ptr<SyncRefreshHooks> hooks = container_.read(syncRefreshHooksProvider);
    for (const SyncReloadRow& row : syncReloadRows()) {
        // The route is tested first because remove consumes the mark; a domain whose row is not
        // shown stays pending.
        if (!row.shownOn(route) || !invalidations_.remove(row.domain)) {
            continue;
        }
        if (const auto it = hooks->reloads.find(row.domain); it != hooks->reloads.end()) {
            for (const SyncDomainReload& reload : it->second) {
                reload(container_);
            }
        }
        if (row.alsoRefreshesProfile) {
            // The refresh rows have already been walked in this pass, so the profile mark needs
            // another one.
            invalidations_.addAll({syncDomain::profile});
            schedule();
        }
    }
}

// The arguments are taken by value because the coroutine outlives the caller's statement. After
// the wait the runner may be gone, serve another account or be in the background, so the guard is
// tested before anything else is read. If domains are still pending, the next pass comes 2 seconds
// after a success and 10 after a failure.
QCoro::Task<> ForegroundSyncRunner::refresh(SyncDomainSet domains, SyncInvalidations::Refresh run) {
    const auto self = guardOf(this);
    const std::optional<QString> userId = userId_;
    auto applying = invalidations_.apply(std::move(domains), std::move(run));
    const bool succeeded = co_await std::move(applying);
    if (!self || self->userId_ != userId || !self->foreground_ || self->invalidations_.isEmpty()) {
        co_return;
    }
    self->schedule(succeeded ? std::chrono::seconds(2) : std::chrono::seconds(10));
}

}  // namespace verdane
