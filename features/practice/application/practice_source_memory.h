#pragma once
// The last value of each remote practice provider, kept when the provider is
// invalidated so that its rebuilt entry shows it while it reloads. One per
// account.
#include "core/di/provider.h"
#include "features/practice/application/practice_async_source.h"

#include <any>
#include <map>
#include <memory>

namespace verdane {

class PracticeSourceMemory {
public:
    template <typename T>
    std::optional<T> take(const QString& name) {
        const auto found = values_.find(name);
        if (found == values_.end()) {
            return std::nullopt;
        }
        std::optional<T> value = std::any_cast<T>(found->second);
        values_.erase(found);
        return value;
    }
    template <typename T>
    void keep(const QString& name, T value) {
        values_.insert_or_assign(name, std::any(std::move(value)));
    }

private:
    std::map<QString, std::any> values_;
};

extern const Provider<PracticeSourceMemory> practiceSourceMemoryProvider;

// A source over `work` that starts from the value its provider had before it
// was last dropped, and leaves its own value behind when it is dropped.
template <typename T>
std::shared_ptr<PracticeAsyncSource<T>> rememberedPracticeSource(Ref& ref, const QString& name,
                                                                 typename PracticeAsyncSource<T>::Work work) {
    const std::shared_ptr<PracticeSourceMemory> memory = ref.watch(practiceSourceMemoryProvider);
    auto source = std::make_shared<PracticeAsyncSource<T>>(memory->take<T>(name));
    ref.onDispose([memory, weak = std::weak_ptr<PracticeAsyncSource<T>>(source), name] {
        if (const auto kept = weak.lock(); kept && kept->state().hasValue()) {
            memory->keep(name, kept->state().value());
        }
    });
    source->start(std::move(work));
    return source;
}

}  // namespace verdane
