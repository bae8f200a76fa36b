#pragma once
// The one way a coroutine reaches an object that may die while the coroutine
// is suspended (a view, a controller, the container, a transport step).
//
// The coroutine takes `guardOf(this)` before its first suspension and, after
// every co_await, checks the guard before it touches the object; a guard that
// has ended ends the coroutine quietly (docs/coroutines.md).
//
//   const auto self = guardOf(this);
//   auto loading = repository->load();
//   Page page = co_await std::move(loading);
//   if (!self) {
//       co_return;
//   }
//   self->show(page);
//
// A guard of a QObject ends when the object is destroyed. A class that is no
// QObject, or that ends its guards earlier (disposed, or a newer load that
// makes the older ones stale), holds a `Liveness` and hands it out through
// `liveness()`; `guardOf` then uses it.
#include <QObject>
#include <QPointer>

#include <memory>
#include <type_traits>

namespace verdane {

// Held by the object as a member; its guards end when it ends.
class Liveness {
public:
    Liveness() = default;
    // A copy belongs to another object, which has a life of its own.
    Liveness(const Liveness&) {}
    Liveness& operator=(const Liveness&) { return *this; }

    // Ends every guard taken so far; guards taken from now on are live.
    void renew() { token_ = std::make_shared<const bool>(true); }
    // Ends every guard, those taken later included.
    void end() { token_.reset(); }
    bool ended() const { return !token_; }

    std::weak_ptr<const bool> token() const { return token_; }

private:
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

template <typename T>
class Guard {
public:
    Guard() = default;
    Guard(T* object, const Liveness& liveness) : object_(object), token_(liveness.token()) {}
    // Over a QObject without a Liveness: live until it is destroyed.
    explicit Guard(T* object) requires std::is_base_of_v<QObject, T>
        : object_(object), watched_(object), watchesQObject_(true) {}

    bool alive() const { return object_ != nullptr && (watchesQObject_ ? !watched_.isNull() : !token_.expired()); }
    explicit operator bool() const { return alive(); }
    // The object while it lives, else null.
    T* get() const { return alive() ? object_ : nullptr; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

private:
    T* object_ = nullptr;
    std::weak_ptr<const bool> token_;
    QPointer<const QObject> watched_;
    bool watchesQObject_ = false;
};

template <typename T>
concept HasLiveness = requires(const T& object) {
    { object.liveness() } -> std::convertible_to<const Liveness&>;
};

// The guard of `object`: by its Liveness when it has one, else by QObject destruction.
template <typename T>
Guard<T> guardOf(T* object) {
    if constexpr (HasLiveness<T>) {
        return Guard<T>(object, object->liveness());
    } else {
        static_assert(std::is_base_of_v<QObject, T>, "a guarded object is a QObject or has a Liveness");
        return Guard<T>(object);
    }
}

}  // namespace verdane
