/*
 * Gathers overrides and hook registrations and turns both into one list of ProviderOverride. New
 * entries of either kind pass refuseTaken first, so a provider key is held by one override or one
 * hook list, never both.
 */
#include "core/di/container_wiring.h"

#include "core/error/platform_errors.h"

#include <algorithm>

namespace verdane {

void ContainerWiring::refuseTaken(const ProviderKey& key, const QString& name) const {
    const bool overridden = std::any_of(overrides_.begin(), overrides_.end(),
                                        [&](const ProviderOverride& each) { return each.key == key; });
    const bool hooked =
        std::any_of(hookLists_.begin(), hookLists_.end(), [&](const HookList& each) { return each.key == key; });
    if (overridden || hooked) {
        throw StateError(QStringLiteral("Two parts of the program wire ") + name);
    }
}

void ContainerWiring::addOverride(ProviderOverride value) {
    refuseTaken(value.key, value.name);
    overrides_.push_back(std::move(value));
}

ContainerWiring::HookList& ContainerWiring::hookList(
    const detail::ProviderInfo& hooks, std::function<std::shared_ptr<void>()> makeAdds,
    std::function<ProviderOverride(const std::shared_ptr<void>&)> toOverride) {
    const auto found =
        std::find_if(hookLists_.begin(), hookLists_.end(), [&](const HookList& each) { return each.key == hooks.key; });
    // A known list is returned before refuseTaken, which would find its key and reject every
    // second registration.
    if (found != hookLists_.end()) {
        return *found;
    }
    refuseTaken(hooks.key, hooks.name);
    hookLists_.push_back(HookList{hooks.key, hooks.name, makeAdds(), std::move(toOverride)});
    // The reference points into a vector and ends when another hook list is added, so callers use
    // it at once.
    return hookLists_.back();
}

std::vector<ProviderOverride> ContainerWiring::overrides() const {
    std::vector<ProviderOverride> all = overrides_;
    for (const HookList& list : hookLists_) {
        // The override copies the registrations made so far; later ones need a new call of
        // overrides().
        all.push_back(list.toOverride(list.adds));
    }
    return all;
}

QStringList ContainerWiring::overrideNames() const {
    QStringList names;
    for (const ProviderOverride& each : overrides_) {
        names.push_back(each.name);
    }
    return names;
}

QStringList ContainerWiring::registrationNames() const { return registrationNames_; }

}  // namespace verdane
