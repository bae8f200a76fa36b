#pragma once
// Waits on container entries whose state is an AsyncValue: the next change of
// an entry, and its first settled value (loaded or failed).
#include "core/di/async_value.h"
#include "core/di/provider.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <utility>

namespace verdane {

// Resumes (from the event loop) after the next change of a provider's entry:
// a rebuild, an invalidation or a new state.
template <typename Notifier>
struct ProviderChangeAwaiter {
    ProviderContainer& container;
    Provider<Notifier> provider;
    std::shared_ptr<ProviderSubscription> subscription = std::make_shared<ProviderSubscription>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto once = std::make_shared<bool>(false);
        *subscription = container.listen(provider, [handle, once] {
            if (std::exchange(*once, true)) {
                return;
            }
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() { subscription->close(); }
};

// The entry's value once it is no longer loading; its failure when it failed.
template <typename Notifier>
auto readSettled(ProviderContainer& container, Provider<Notifier> provider)
    -> QCoro::Task<std::decay_t<decltype(*std::declval<Notifier&>().state().valueOrNull())>> {
    // Held while waiting, so that an auto-dispose entry is not dropped meanwhile.
    const ProviderSubscription keep = container.listen(provider, [] {});
    while (true) {
        const std::shared_ptr<Notifier> value = container.read(provider);
        if (!value->state().isLoading()) {
            co_return value->state().value();
        }
        ProviderChangeAwaiter<Notifier> changing{container, provider};
        co_await changing;
    }
}

}  // namespace verdane
