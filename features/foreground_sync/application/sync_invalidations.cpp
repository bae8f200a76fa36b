/*
 * Keeps reported domains pending until a refresh that covers their latest report succeeds. addAll
 * stamps each one with a fresh number, apply compares that number before and after the refresh,
 * and clear starts a new epoch that cuts off refreshes still running.
 */
#include "features/foreground_sync/application/sync_invalidations.h"

namespace verdane {

void SyncInvalidations::addAll(const SyncDomainSet& domains) {
    for (const QString& domain : domains) {
        pending_[domain] = ++lastGeneration_;
    }
}

bool SyncInvalidations::remove(const QString& domain) { return pending_.erase(domain) > 0; }

void SyncInvalidations::clear() {
    ++epoch_;
    pending_.clear();
    inFlight_.clear();
}

QCoro::Task<bool> SyncInvalidations::apply(SyncDomainSet domains, Refresh refresh) {
    std::map<QString, quint64> due;
    for (const QString& domain : domains) {
        if (const auto it = pending_.find(domain); it != pending_.end()) {
            due.insert(*it);
        }
    }
    if (due.empty()) {
        co_return true;
    }
    for (const QString& domain : domains) {
        if (inFlight_.contains(domain)) {
            co_return true;
        }
    }
    const quint64 epoch = epoch_;
    inFlight_.insert(domains.begin(), domains.end());

    const auto self = guardOf(this);
    bool succeeded = false;
    try {
        auto refreshing = refresh();
        succeeded = co_await std::move(refreshing);
    } catch (...) {
        succeeded = false;
    }
    // After clear, inFlight_ may already hold entries of newer refreshes, so erasing here would
    // release domains that this run no longer owns.
    if (!self || self->epoch_ != epoch) {
        co_return succeeded;
    }
    for (const QString& domain : domains) {
        self->inFlight_.erase(domain);
    }
    if (!succeeded) {
        co_return false;
    }
    // If GOALS was pending as 5 and is reported again as 6 during the refresh, due still holds 5
    // and GOALS stays pending.
    for (const auto& [domain, generation] : due) {
        if (const auto it = self->pending_.find(domain); it != self->pending_.end() && it->second == generation) {
            self->pending_.erase(it);
        }
    }
    co_return true;
}

}  // namespace verdane
