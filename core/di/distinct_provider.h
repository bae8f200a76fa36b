#pragma once
// An entry that follows another entry's value but announces only real
// changes. A container entry is rebuilt whenever something it watches is
// rebuilt, even when the rebuilt value is the same (the signed-in user's id
// is rebuilt on every change of the sign-in state, token renewals included);
// entries that must live as long as the value stays the same watch the
// distinct entry instead:
//
//   const auto accountIdProvider = makeDistinctProvider("accountIdProvider", currentUserIdProvider);
//   ... ref.watch(accountIdProvider)->state() ...
#include "core/di/provider.h"

#include <memory>

namespace verdane {

template <typename T>
Provider<StateController<T>> makeDistinctProvider(QString name, const Provider<T>& source) {
    const Provider<T>* followed = &source;
    return Provider<StateController<T>>(std::move(name), [followed](Ref& ref) {
        auto mirror = std::make_shared<StateController<T>>(*ref.read(*followed));
        ProviderContainer* container = &ref.container();
        auto following = std::make_shared<ProviderSubscription>(
            ref.listen(*followed, [container, followed, weak = std::weak_ptr<StateController<T>>(mirror)] {
                const auto alive = weak.lock();
                if (!alive || !alive->mounted()) {
                    return;
                }
                std::shared_ptr<T> next;
                try {
                    next = container->read(*followed);
                } catch (...) {
                    // The source cannot be built now; the next change tries again.
                    return;
                }
                if (next && !(*next == alive->state())) {
                    alive->setState(*next);
                }
            }));
        ref.onDispose([following] { following->close(); });
        return mirror;
    });
}

}  // namespace verdane
