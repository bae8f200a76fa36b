#pragma once
// What the parts of the program put into one container, said in code instead
// of left to which object files the linker keeps: another builder for a
// provider that a lower part declares and a higher part fills in (an
// override), and an entry that a higher part adds to a hook list that a lower
// part reads (a registration). Each part adds its own in one wiring function;
// the app's composition root (app/app_wiring.h) calls them all, for the
// shipped app and the tests alike.
//
//   void goalsWiring(ContainerWiring& wiring) {
//       wiring.addOverride(goalRepositoryWrapperProvider.overrideWith(...));
//       wiring.addRegistration(sessionCleanupHooksProvider, QStringLiteral("goalController"),
//                              [](SessionCleanupHooks& hooks) { hooks.entries.push_back(...); });
//   }
//
// A hook list is a provider whose own builder gives the empty list; in a
// container made from the wiring's overrides it holds its registrations, each
// added in turn.
#include "core/di/provider.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace verdane {

class ContainerWiring {
public:
    // Another builder for one provider. A second one for the same provider, or
    // one for a hook list, is refused with a StateError: two parts never both
    // decide one entry.
    void addOverride(ProviderOverride value);

    // Adds the entry `name` to the hook list `hooks`; `add` puts it into the list's value.
    template <typename T>
    void addRegistration(const Provider<T>& hooks, QString name, std::function<void(T&)> add);

    // What a ProviderContainer takes: the overrides, then one builder per hook list.
    std::vector<ProviderOverride> overrides() const;

    // What was wired, in the order it was added: the overridden providers, and
    // the registrations as "<hook list>: <entry>".
    QStringList overrideNames() const;
    QStringList registrationNames() const;

private:
    struct HookList {
        ProviderKey key;
        QString name;
        // A std::vector<std::function<void(T&)>> of the list's value type.
        std::shared_ptr<void> adds;
        std::function<ProviderOverride(const std::shared_ptr<void>& adds)> toOverride;
    };

    HookList& hookList(const detail::ProviderInfo& hooks, std::function<std::shared_ptr<void>()> makeAdds,
                       std::function<ProviderOverride(const std::shared_ptr<void>&)> toOverride);
    void refuseTaken(const ProviderKey& key, const QString& name) const;

    std::vector<ProviderOverride> overrides_;
    std::vector<HookList> hookLists_;
    QStringList registrationNames_;
};

template <typename T>
void ContainerWiring::addRegistration(const Provider<T>& hooks, QString name, std::function<void(T&)> add) {
    using Adds = std::vector<std::function<void(T&)>>;
    HookList& list = hookList(
        hooks.info(), [] { return std::make_shared<Adds>(); },
        [hooks](const std::shared_ptr<void>& adds) {
            return hooks.overrideWith([all = *std::static_pointer_cast<Adds>(adds)](Ref&) {
                auto value = std::make_shared<T>();
                for (const std::function<void(T&)>& each : all) {
                    each(*value);
                }
                return value;
            });
        });
    std::static_pointer_cast<Adds>(list.adds)->push_back(std::move(add));
    registrationNames_.push_back(hooks.name() + QStringLiteral(": ") + name);
}

}  // namespace verdane
