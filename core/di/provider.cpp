/*
 * Builds provider values on first read, keeps them by key and records which entry watches which.
 * When a notifier changes, the entries that depend on it are dropped first and listeners are
 * called afterwards; a dropped entry is built again only by a later read. The same teardown, drop,
 * serves invalidation, failed builds, automatic disposal and the end of the container.
 */
#include "core/di/provider.h"

#include "core/error/platform_errors.h"

#include <QTimer>

#include <algorithm>
#include <set>

namespace verdane {

// Dependencies and dependants mirror each other through raw pointers, so an entry has to go
// through drop, which clears both sides, before it is erased. Listeners are not touched by drop
// and stay for the next build; their ids only grow, so the map calls them in the order they were
// added.
struct ProviderContainer::Entry {
    detail::ProviderInfo info;
    std::shared_ptr<void> value;
    bool built = false;
    bool building = false;
    std::vector<std::function<void()>> disposers;
    std::set<Entry*> dependencies;
    std::set<Entry*> dependants;
    std::map<int, std::function<void()>> listeners;
    QMetaObject::Connection notifierConnection;
    bool autoDisposeCheckPending = false;
};

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides, QObject* parent) : QObject(parent) {
    for (auto& item : overrides) {
        // With two overrides for one key the later one wins.
        overrides_[item.key] = std::move(item.builder);
    }
}

ProviderContainer::~ProviderContainer() { dispose(); }

ProviderContainer::Entry& ProviderContainer::entryFor(const detail::ProviderInfo& info) {
    auto it = entries_.find(info.key);
    if (it == entries_.end()) {
        auto entry = std::make_unique<Entry>();
        entry->info = info;
        if (auto o = overrides_.find(info.key); o != overrides_.end()) {
            // Only the builder is replaced; the name and lifetime remain those of the provider.
            entry->info.builder = o->second;
        }
        it = entries_.emplace(info.key, std::move(entry)).first;
    }
    // Entries sit behind unique_ptr, so this reference stays valid when a nested read adds more
    // entries to the map.
    return *it->second;
}

std::shared_ptr<void> ProviderContainer::readErased(const detail::ProviderInfo& info, Entry* watcher) {
    if (disposed_) {
        throw StateError(QStringLiteral("The container was disposed; cannot read ") + info.name);
    }
    Entry& entry = entryFor(info);
    if (!entry.built) {
        build(entry);
    }
    // The link is made after a successful build, so a failed one leaves none behind. Watching
    // twice changes nothing, as both sides are sets.
    if (watcher != nullptr && watcher != &entry) {
        watcher->dependencies.insert(&entry);
        entry.dependants.insert(watcher);
    }
    if (entry.info.lifetime == Lifetime::autoDispose) {
        scheduleAutoDisposeCheck(entry);
    }
    return entry.value;
}

void ProviderContainer::build(Entry& entry) {
    // If A reads B and B reads A, the flag is still set on A when the second read arrives, and
    // this throws instead of recursing without end.
    if (entry.building) {
        throw StateError(QStringLiteral("Circular dependency while building ") + entry.info.name);
    }
    entry.building = true;
    Ref ref(*this, entry);
    detail::BuiltValue built;
    try {
        built = entry.info.builder(ref);
    } catch (...) {
        entry.building = false;
        // The builder may have registered disposers or watched other entries before it threw; drop
        // undoes both.
        std::vector<Entry*> dropped;
        drop(entry, dropped);
        throw;
    }
    entry.building = false;
    entry.value = std::move(built.value);
    entry.built = true;
    // An entry is added once its builder returns, so what it read while building stands before it.
    buildOrder_.push_back(entry.info.key);
    if (built.notifier != nullptr) {
        const ProviderKey key = entry.info.key;
        entry.notifierConnection =
            QObject::connect(built.notifier, &StateNotifierBase::stateChanged, this, [this, key] { changed(key); });
        // Disposers run from the back, so the front position disposes the notifier after
        // everything the builder registered. The captured value keeps the notifier alive until
        // then.
        entry.disposers.insert(entry.disposers.begin(), [notifier = built.notifier, value = entry.value] {
            Q_UNUSED(value);
            notifier->dispose();
        });
    }
}

// Tears down dependants before the entry itself. If C watches B and B watches A, dropping A runs
// the disposers of C, B, A, while dropped lists A, B, C. That list also stops an entry from being
// handled twice.
void ProviderContainer::drop(Entry& entry, std::vector<Entry*>& dropped) {
    if (std::find(dropped.begin(), dropped.end(), &entry) != dropped.end()) {
        return;
    }
    dropped.push_back(&entry);
    // A copy, because each nested drop erases itself from the original set.
    const std::set<Entry*> dependants = entry.dependants;
    for (Entry* dependant : dependants) {
        drop(*dependant, dropped);
    }
    for (Entry* dependency : entry.dependencies) {
        dependency->dependants.erase(&entry);
        if (dependency->info.lifetime == Lifetime::autoDispose) {
            scheduleAutoDisposeCheck(*dependency);
        }
    }
    entry.dependencies.clear();
    // Cut before the disposers run, so a notifier that signals during its own disposal no longer
    // reaches changed.
    QObject::disconnect(entry.notifierConnection);
    auto disposers = std::move(entry.disposers);
    entry.disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        (*it)();
    }
    entry.value.reset();
    entry.built = false;
    buildOrder_.erase(std::remove(buildOrder_.begin(), buildOrder_.end(), entry.info.key), buildOrder_.end());
}

void ProviderContainer::invalidateEntry(Entry& entry) {
    std::vector<Entry*> dropped;
    drop(entry, dropped);
    // Keys are kept instead of pointers, as a listener may cause entries to be erased. Listeners
    // run after the whole teardown, so a read from one of them builds a new value.
    std::vector<ProviderKey> keys;
    keys.reserve(dropped.size());
    for (const Entry* item : dropped) {
        keys.push_back(item->info.key);
    }
    notifyListeners(keys);
}

void ProviderContainer::changed(const ProviderKey& key) {
    const auto alive = guardOf(this);
    // The keys are collected first because invalidating edits the set. A dependant already dropped
    // along with an earlier one is skipped by invalidateKey.
    std::vector<ProviderKey> dependants;
    if (auto it = entries_.find(key); it != entries_.end()) {
        for (const Entry* dependant : it->second->dependants) {
            dependants.push_back(dependant->info.key);
        }
    }
    for (const ProviderKey& dependant : dependants) {
        if (!alive) {
            return;
        }
        invalidateKey(dependant);
    }
    if (alive) {
        notifyListeners({key});
    }
}

// A listener may read, invalidate, cancel subscriptions, dispose or even delete
// the container: entries and listeners are looked up again before each call,
// and the calls stop once the container is disposed (its guard ends then).
void ProviderContainer::notifyListeners(const std::vector<ProviderKey>& keys) {
    const auto alive = guardOf(this);
    for (const ProviderKey& key : keys) {
        std::vector<int> ids;
        if (auto it = entries_.find(key); it != entries_.end()) {
            for (const auto& [id, listener] : it->second->listeners) {
                ids.push_back(id);
            }
        }
        for (int id : ids) {
            if (!alive) {
                return;
            }
            auto it = entries_.find(key);
            if (it == entries_.end()) {
                break;
            }
            auto listener = it->second->listeners.find(id);
            if (listener != it->second->listeners.end()) {
                // Copied because the call may remove its own listener and destroy the stored
                // function.
                const std::function<void()> call = listener->second;
                call();
            }
        }
    }
}

void ProviderContainer::invalidateKey(const ProviderKey& key) {
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second->built) {
        invalidateEntry(*it->second);
    }
}

bool ProviderContainer::isBuilt(const ProviderKey& key) const {
    auto it = entries_.find(key);
    return it != entries_.end() && it->second->built;
}

// Adds the listener without building the entry. The returned closer holds a guard and a key, so
// closing it after the container has ended does nothing.
ProviderSubscription ProviderContainer::listenErased(const detail::ProviderInfo& info, std::function<void()> listener) {
    Entry& entry = entryFor(info);
    const int id = nextListenerId_++;
    entry.listeners.emplace(id, std::move(listener));
    const ProviderKey key = info.key;
    return ProviderSubscription([self = guardOf(this), key, id] {
        if (!self) {
            return;
        }
        auto& entries = self->entries_;
        auto it = entries.find(key);
        if (it == entries.end()) {
            return;
        }
        it->second->listeners.erase(id);
        if (it->second->info.lifetime == Lifetime::autoDispose) {
            self->scheduleAutoDisposeCheck(*it->second);
        }
    });
}

void ProviderContainer::scheduleAutoDisposeCheck(Entry& entry) {
    if (entry.autoDisposeCheckPending || disposed_) {
        return;
    }
    entry.autoDisposeCheckPending = true;
    const ProviderKey key = entry.info.key;
    // The check waits for the event loop, which gives a caller time to listen after reading. With
    // the container as context, the timer does not fire once it is destroyed.
    QTimer::singleShot(0, this, [this, key] { checkAutoDispose(key); });
}

void ProviderContainer::checkAutoDispose(const ProviderKey& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return;
    }
    Entry& entry = *it->second;
    entry.autoDisposeCheckPending = false;
    // A remaining listener or dependant keeps the entry; closing the subscription or dropping the
    // dependant schedules another check.
    if (entry.listeners.empty() && entry.dependants.empty()) {
        std::vector<Entry*> dropped;
        drop(entry, dropped);
        entries_.erase(it);
    }
}

void ProviderContainer::dispose() {
    if (disposed_) {
        return;
    }
    // Set first, so disposers that read from the container get a StateError and no new checks are
    // scheduled.
    disposed_ = true;
    // Works from the newest entry back, and drop removes what it handles from the list, so the
    // loop ends.
    while (!buildOrder_.empty()) {
        auto it = entries_.find(buildOrder_.back());
        if (it == entries_.end()) {
            buildOrder_.pop_back();
            continue;
        }
        std::vector<Entry*> dropped;
        drop(*it->second, dropped);
    }
    entries_.clear();
    // Guards end last, so a subscription closed by a disposer above still finds its entry.
    liveness_.end();
}

void Ref::onDispose(std::function<void()> action) { entry_.disposers.push_back(std::move(action)); }

void Ref::invalidateSelf() {
    ProviderContainer* container = &container_;
    const ProviderKey key = entry_.info.key;
    // Deferred, so a builder can call it while its own entry is being built; an entry gone by then
    // is ignored.
    QTimer::singleShot(0, container, [container, key] { container->invalidateKey(key); });
}

}  // namespace verdane
