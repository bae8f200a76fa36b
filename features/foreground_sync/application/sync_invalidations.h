#pragma once
// The domains that the change feed reported and that still wait for their
// views to refresh. Generation numbers keep a change reported during a
// refresh from being lost; the in-flight set keeps a domain from being
// refreshed twice at a time; the epoch keeps late completions of a cleared
// account from editing the next account's state.
#include "core/di/guard.h"
#include "features/foreground_sync/domain/sync_domains.h"

#include <QCoroTask>

#include <functional>
#include <map>

namespace verdane {

class SyncInvalidations {
public:
    // Answers whether the refresh succeeded; a throw counts as no.
    using Refresh = std::function<QCoro::Task<bool>()>;

    ~SyncInvalidations() { liveness_.end(); }

    // Marks each domain pending with a new generation.
    void addAll(const SyncDomainSet& domains);
    // Whether the domain was pending; it is not any more.
    bool remove(const QString& domain);
    bool contains(const QString& domain) const { return pending_.contains(domain); }
    bool isEmpty() const { return pending_.empty(); }
    // Forgets everything pending and in flight; refreshes still running touch nothing when they end.
    void clear();

    // Runs one refresh for the group when any of it is pending and none of it is in flight
    // (then it answers yes at once). A success clears the domains not reported again meanwhile.
    QCoro::Task<bool> apply(SyncDomainSet domains, Refresh refresh);

    const Liveness& liveness() const { return liveness_; }

private:
    std::map<QString, quint64> pending_;
    SyncDomainSet inFlight_;
    quint64 lastGeneration_ = 0;
    quint64 epoch_ = 0;
    Liveness liveness_;
};

}  // namespace verdane
