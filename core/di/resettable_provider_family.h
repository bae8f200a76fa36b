#pragma once
// A family of entries (auto-dispose unless kept) that can be dropped as a whole: every
// member watches the family's token, so invalidating the token drops them all.
#include "core/di/provider.h"

#include <functional>
#include <memory>

namespace verdane {

template <typename T, typename Key>
class ResettableProviderFamily {
public:
    using Builder = std::function<std::shared_ptr<T>(Ref&, const Key&)>;
    ResettableProviderFamily(QString name, Builder builder, Lifetime lifetime = Lifetime::autoDispose)
        : token_(name + QStringLiteral("Members"), [](Ref&) { return std::make_shared<int>(0); }),
          family_(name,
                  [token = &token_, builder = std::move(builder)](Ref& ref, const Key& key) {
                      ref.watch(*token);
                      return builder(ref, key);
                  },
                  lifetime) {}

    Provider<T> operator()(const Key& key) const { return family_(key); }
    void invalidateAll(ProviderContainer& container) const { container.invalidate(token_); }

private:
    Provider<int> token_;
    ProviderFamily<T, Key> family_;
};

}  // namespace verdane
