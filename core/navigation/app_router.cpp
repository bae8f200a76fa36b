/*
 * Keeps two parallel vectors, the resolved matches and one entry per page with its wait and guard,
 * and changes both before it settles waits or emits changed(). Locations go through the matcher,
 * so redirects apply to each navigation. pop() alone passes on a caller's result; the other ways a
 * page leaves settle its wait with an invalid QVariant.
 */
#include "core/navigation/app_router.h"

#include "core/navigation/route_pop_wait.h"

namespace verdane {

// The matcher keeps a reference to the config and pointers into its routes, so config_ lives on
// the heap and has to be built before matcher_.
AppRouter::AppRouter(RouterConfig config, QObject* parent)
    : QObject(parent),
      config_(std::make_unique<RouterConfig>(std::move(config))),
      matcher_(std::make_unique<RouteMatcher>(*config_)) {
    stack_.push_back(matcher_->resolve(config_->initialLocation));
    entries_.emplace_back();
}

AppRouter::~AppRouter() {
    for (Entry& entry : entries_) {
        settle(entry, {});
    }
}

void AppRouter::settle(Entry& entry, const QVariant& result) {
    if (entry.wait) {
        // The exchange empties the entry first, so a wait is settled through its entry at most
        // once.
        std::exchange(entry.wait, {})->settle(result);
    }
}

void AppRouter::go(const QString& location, const QVariant& extra) {
    // The old entries are set aside so that their waits are settled only when the new stack is in
    // place.
    std::vector<Entry> gone = std::exchange(entries_, {});
    stack_.clear();
    stack_.push_back(matcher_->resolve(location, extra));
    entries_.emplace_back();
    for (Entry& entry : gone) {
        settle(entry, {});
    }
    Q_EMIT changed();
}

void AppRouter::pushEntry(const QString& location, const QVariant& extra, std::shared_ptr<RoutePopWait> wait) {
    stack_.push_back(matcher_->resolve(location, extra));
    entries_.push_back(Entry{std::move(wait), {}});
    Q_EMIT changed();
}

void AppRouter::push(const QString& location, const QVariant& extra) { pushEntry(location, extra, nullptr); }

QCoro::Task<QVariant> AppRouter::pushForResult(const QString& location, const QVariant& extra) {
    // The coroutine and the stack entry share the wait, so it survives whichever of them ends
    // first.
    auto wait = std::make_shared<RoutePopWait>();
    pushEntry(location, extra, wait);
    // The router may be gone when the page leaves: only the wait is read after it.
    auto waiting = wait->wait();
    co_await waiting;
    co_return wait->result();
}

void AppRouter::replace(const QString& location, const QVariant& extra) {
    Entry gone = std::exchange(entries_.back(), Entry{});
    stack_.back() = matcher_->resolve(location, extra);
    settle(gone, {});
    Q_EMIT changed();
}

bool AppRouter::pop(const QVariant& result) {
    if (!canPop()) {
        return false;
    }
    // The guard is copied before the call, because it may change the stack and so destroy the
    // entry that holds it.
    if (const PopGuard guard = entries_.back().guard; guard && !guard()) {
        return false;
    }
    // The guard may have changed the stack itself.
    if (!canPop()) {
        return false;
    }
    Entry gone = std::move(entries_.back());
    entries_.pop_back();
    stack_.pop_back();
    settle(gone, result);
    Q_EMIT changed();
    return true;
}

void AppRouter::setPopGuard(int index, PopGuard guard) {
    if (index >= 0 && index < int(entries_.size())) {
        entries_[size_t(index)].guard = std::move(guard);
    }
}

void AppRouter::refresh() {
    const RouteMatch& top = current();
    RouteMatch again = matcher_->resolve(top.state.location, top.state.extra);
    // Routes are compared by address, which works because both matches point into the same
    // config_.
    if (again.state.location == top.state.location && again.route == top.route) {
        return;
    }
    // go() takes references and clears the stack before it resolves, so it gets the strings of the
    // local match; those of top would dangle. It also drops the pages below the top.
    go(again.state.location, again.state.extra);
}

}  // namespace verdane
