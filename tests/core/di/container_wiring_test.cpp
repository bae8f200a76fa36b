// Overrides and hook lists of a ContainerWiring: what a container made from
// it holds, in which order, and the two parts that would both decide one entry.
#include "core/di/container_wiring.h"
#include "core/error/platform_errors.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The default differs from the "wired" override used below, so a read tells which of the two
// decided the value.
const Provider<QString> wiredGreetingProvider{"wiredGreetingProvider",
                                              [](Ref&) { return std::make_shared<QString>("default"); }};
// Builds a fresh empty list per build; one list shared between builds would gather the hooks of
// several containers.
const Provider<QStringList> wiredHooksProvider{"wiredHooksProvider",
                                               [](Ref&) { return std::make_shared<QStringList>(); }};

TEST(ContainerWiringTest, AContainerHoldsTheOverridesAndEachRegistrationInOrder) {
    ContainerWiring wiring;
    wiring.addOverride(wiredGreetingProvider.overrideWithValue(std::make_shared<QString>("wired")));
    // The order of these calls is the order of the list: "one" is appended before "two".
    wiring.addRegistration<QStringList>(wiredHooksProvider, "first", [](QStringList& all) { all << "one"; });
    wiring.addRegistration<QStringList>(wiredHooksProvider, "second", [](QStringList& all) { all << "two"; });
    EXPECT_EQ(wiring.overrideNames(), QStringList{"wiredGreetingProvider"});
    EXPECT_EQ(wiring.registrationNames(),
              (QStringList{"wiredHooksProvider: first", "wiredHooksProvider: second"}));

    ProviderContainer container(wiring.overrides());
    EXPECT_EQ(*container.read(wiredGreetingProvider), "wired");
    EXPECT_EQ(*container.read(wiredHooksProvider), (QStringList{"one", "two"}));
    // Each container builds its own list.
    ProviderContainer another(wiring.overrides());
    // Compares the pointers, not the strings: equal contents must still sit in two separate
    // objects.
    EXPECT_NE(another.read(wiredHooksProvider), container.read(wiredHooksProvider));
    EXPECT_EQ(*another.read(wiredHooksProvider), (QStringList{"one", "two"}));

    // Without the wiring the same providers fall back to their builders, so overrides and hooks
    // belong to a container and leave the file-wide providers unchanged.
    ProviderContainer unwired;
    EXPECT_EQ(*unwired.read(wiredGreetingProvider), "default");
    EXPECT_TRUE(unwired.read(wiredHooksProvider)->isEmpty());
}

TEST(ContainerWiringTest, TwoPartsNeverDecideOneEntry) {
    ContainerWiring wiring;
    wiring.addOverride(wiredGreetingProvider.overrideWithValue(std::make_shared<QString>("wired")));
    EXPECT_THROW(wiring.addOverride(wiredGreetingProvider.overrideWithValue(std::make_shared<QString>("again"))),
                 StateError);
    // The clash is refused in both orders: here a registration meets an existing override, and
    // further down an override meets an existing registration.
    EXPECT_THROW(wiring.addRegistration<QString>(wiredGreetingProvider, "hook", [](QString&) {}), StateError);
    wiring.addRegistration<QStringList>(wiredHooksProvider, "hook", [](QStringList&) {});
    EXPECT_THROW(wiring.addOverride(wiredHooksProvider.overrideWithValue(std::make_shared<QStringList>())),
                 StateError);
    // One entry for the greeting and one for the hook list; the three refused calls left nothing
    // behind.
    EXPECT_EQ(wiring.overrides().size(), 2u);
}

}  // namespace
}  // namespace verdane
