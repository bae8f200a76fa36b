#pragma once
// A container of named providers.
//
//   const Provider<Foo> fooProvider{"fooProvider", [](Ref& ref) {
//       return std::make_shared<Foo>(ref.read(barProvider)); }};
//   ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs)});
//   std::shared_ptr<Foo> foo = container.read(fooProvider);
//
// An entry is built on its first read and kept until the container is disposed,
// unless its provider is auto-dispose: then it is dropped once nothing listens to
// it or watches it. `Ref::watch` makes an entry depend on another: when that one
// is invalidated, or its StateNotifier value announces a change, the dependant is
// dropped and rebuilt on its next read. Families give one entry per key.
#include "core/di/state_notifier.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

namespace verdane {

class ProviderContainer;
class Ref;

enum class Lifetime { keepAlive, autoDispose };

// Identity of one entry: the provider (or family) object and the family key.
struct ProviderKey {
    const void* id = nullptr;
    QString familyKey;
    auto operator<=>(const ProviderKey& other) const {
        if (id != other.id) {
            return std::compare_three_way{}(id, other.id);
        }
        return familyKey.compare(other.familyKey) <=> 0;
    }
    bool operator==(const ProviderKey&) const = default;
};

namespace detail {

struct BuiltValue {
    std::shared_ptr<void> value;
    StateNotifierBase* notifier = nullptr;
};

using ErasedBuilder = std::function<BuiltValue(Ref&)>;

struct ProviderInfo {
    ProviderKey key;
    QString name;
    Lifetime lifetime = Lifetime::keepAlive;
    ErasedBuilder builder;
};

template <typename T>
BuiltValue erase(std::shared_ptr<T> value) {
    BuiltValue built;
    if constexpr (std::is_base_of_v<StateNotifierBase, T>) {
        built.notifier = value.get();
    }
    built.value = std::move(value);
    return built;
}

}  // namespace detail

// A start value (or another builder) for one provider.
struct ProviderOverride {
    ProviderKey key;
    detail::ErasedBuilder builder;
};

template <typename T>
class Provider {
public:
    using Value = std::shared_ptr<T>;
    using Builder = std::function<Value(Ref&)>;

    Provider(QString name, Builder builder, Lifetime lifetime = Lifetime::keepAlive)
        : info_{ProviderKey{this, {}}, std::move(name), lifetime, wrap(std::move(builder))} {}

    const QString& name() const { return info_.name; }
    const detail::ProviderInfo& info() const { return info_; }

    ProviderOverride overrideWithValue(Value value) const {
        return {info_.key, [value](Ref&) { return detail::erase(value); }};
    }
    ProviderOverride overrideWith(Builder builder) const { return {info_.key, wrap(std::move(builder))}; }

private:
    template <typename, typename>
    friend class ProviderFamily;
    Provider(detail::ProviderInfo info) : info_(std::move(info)) {}

    static detail::ErasedBuilder wrap(Builder builder) {
        return [builder = std::move(builder)](Ref& ref) { return detail::erase(builder(ref)); };
    }

    detail::ProviderInfo info_;
};

// Keys of families become text: QString, integers and std::string convert.
inline QString familyKeyText(const QString& key) { return key; }
inline QString familyKeyText(const std::string& key) { return QString::fromStdString(key); }
template <typename K>
requires std::is_integral_v<K> QString familyKeyText(K key) { return QString::number(key); }

template <typename T, typename Key>
class ProviderFamily {
public:
    using Builder = std::function<std::shared_ptr<T>(Ref&, const Key&)>;

    ProviderFamily(QString name, Builder builder, Lifetime lifetime = Lifetime::keepAlive)
        : name_(std::move(name)), builder_(std::move(builder)), lifetime_(lifetime) {}

    Provider<T> operator()(const Key& key) const {
        detail::ProviderInfo info;
        info.key = ProviderKey{this, familyKeyText(key)};
        info.name = name_ + QLatin1Char('(') + info.key.familyKey + QLatin1Char(')');
        info.lifetime = lifetime_;
        info.builder = [builder = builder_, key](Ref& ref) { return detail::erase(builder(ref, key)); };
        return Provider<T>(std::move(info));
    }

private:
    QString name_;
    Builder builder_;
    Lifetime lifetime_;
};

// Removes its listener when destroyed; safe after the container is gone.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    ProviderSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ProviderSubscription(ProviderSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept {
        if (this != &other) {
            close();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ~ProviderSubscription() { close(); }
    void close() {
        if (cancel_) {
            std::exchange(cancel_, {})();
        }
    }

private:
    std::function<void()> cancel_;
};

class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {}, QObject* parent = nullptr);
    ~ProviderContainer() override;

    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return std::static_pointer_cast<T>(readErased(provider.info(), nullptr));
    }

    // Calls `listener` whenever the entry is invalidated, rebuilt or its notifier
    // changes. Keeps auto-dispose entries alive while subscribed.
    template <typename T>
    ProviderSubscription listen(const Provider<T>& provider, std::function<void()> listener) {
        return listenErased(provider.info(), std::move(listener));
    }

    // Whether the entry has been built and not dropped since.
    template <typename T>
    bool exists(const Provider<T>& provider) const {
        return isBuilt(provider.info().key);
    }

    // Drops the entry and everything that watches it; they rebuild on next read.
    template <typename T>
    void invalidate(const Provider<T>& provider) {
        invalidateKey(provider.info().key);
    }

    // Disposes every entry, newest first. Reads afterwards fail.
    void dispose();
    // Ends at dispose.
    const Liveness& liveness() const { return liveness_; }

private:
    friend class Ref;
    struct Entry;

    std::shared_ptr<void> readErased(const detail::ProviderInfo& info, Entry* watcher);
    ProviderSubscription listenErased(const detail::ProviderInfo& info, std::function<void()> listener);
    bool isBuilt(const ProviderKey& key) const;
    void invalidateKey(const ProviderKey& key);
    Entry& entryFor(const detail::ProviderInfo& info);
    void build(Entry& entry);
    void drop(Entry& entry, std::vector<Entry*>& dropped);
    void invalidateEntry(Entry& entry);
    // Its notifier announced a change: rebuild its watchers, tell its listeners.
    void changed(const ProviderKey& key);
    void notifyListeners(const std::vector<ProviderKey>& keys);
    void scheduleAutoDisposeCheck(Entry& entry);
    void checkAutoDispose(const ProviderKey& key);

    std::map<ProviderKey, detail::ErasedBuilder> overrides_;
    std::map<ProviderKey, std::unique_ptr<Entry>> entries_;
    std::vector<ProviderKey> buildOrder_;
    // Ends at dispose: subscriptions that outlive the container do nothing.
    Liveness liveness_;
    bool disposed_ = false;
    int nextListenerId_ = 1;
};

// What a builder sees of the container while it builds its entry.
class Ref {
public:
    // Reads and subscribes: this entry is rebuilt when the other one changes.
    template <typename T>
    std::shared_ptr<T> watch(const Provider<T>& provider) {
        return std::static_pointer_cast<T>(container_.readErased(provider.info(), &entry_));
    }
    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return container_.read(provider);
    }
    template <typename T>
    ProviderSubscription listen(const Provider<T>& provider, std::function<void()> listener) {
        return container_.listen(provider, std::move(listener));
    }
    // Runs when this entry is dropped or the container disposed, newest first.
    void onDispose(std::function<void()> action);
    // Drops this entry so that its next read builds it again.
    void invalidateSelf();
    ProviderContainer& container() { return container_; }

private:
    friend class ProviderContainer;
    Ref(ProviderContainer& container, ProviderContainer::Entry& entry) : container_(container), entry_(entry) {}
    ProviderContainer& container_;
    ProviderContainer::Entry& entry_;
};

// A provider of a plain state value held by a StateController.
template <typename T>
Provider<StateController<T>> makeStateProvider(QString name, std::function<T(Ref&)> initial,
                                               Lifetime lifetime = Lifetime::keepAlive) {
    return Provider<StateController<T>>(
        std::move(name),
        [initial = std::move(initial)](Ref& ref) { return std::make_shared<StateController<T>>(initial(ref)); },
        lifetime);
}

}  // namespace verdane
