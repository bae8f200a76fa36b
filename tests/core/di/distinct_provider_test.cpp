// A distinct entry renews its dependants only when the followed value changes.
#include "core/di/distinct_provider.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// A sign-in state of which only the user matters downstream.
struct DistinctSession {
    QString user;
    // Lets the state change while the user stays the same, which is the case a distinct entry has
    // to filter out.
    int revision = 0;
};
const Provider<StateController<DistinctSession>> distinctSessionProvider =
    makeStateProvider<DistinctSession>("distinctSessionProvider", [](Ref&) {
        return DistinctSession{"u1", 0};
    });
// Both build counters are file-wide because the builders are, so the test sets them to 0 before it
// makes its container.
int distinctUserBuilds = 0;
const Provider<QString> distinctUserProvider{
    "distinctUserProvider", [](Ref& ref) {
        ++distinctUserBuilds;
        // A new revision rebuilds this entry too, but the string comes out equal.
        return std::make_shared<QString>(ref.watch(distinctSessionProvider)->state().user);
    }};
const auto distinctAccountProvider = makeDistinctProvider("distinctAccountProvider", distinctUserProvider);
int distinctDependantBuilds = 0;
const Provider<QString> distinctDependantProvider{
    "distinctDependantProvider", [](Ref& ref) {
        ++distinctDependantBuilds;
        // Watches the distinct entry, not the user entry behind it, and so is spared the rebuilds
        // that give an equal user.
        return std::make_shared<QString>(ref.watch(distinctAccountProvider)->state() + "!");
    }};

TEST(DistinctProvider, RenewsDependantsOnlyWhenTheValueChanges) {
    distinctUserBuilds = 0;
    distinctDependantBuilds = 0;
    ProviderContainer container;
    EXPECT_EQ(*container.read(distinctDependantProvider), QStringLiteral("u1!"));
    const auto session = container.read(distinctSessionProvider);

    session->setState({"u1", 1});
    // The read comes before the count, so that a dependant wrongly dropped would be rebuilt here
    // and show up as a second build.
    EXPECT_EQ(*container.read(distinctDependantProvider), QStringLiteral("u1!"));
    EXPECT_EQ(distinctDependantBuilds, 1);
    // A lower bound: one build for the first read and at least one for the new revision.
    EXPECT_GE(distinctUserBuilds, 2);

    session->setState({"u2", 2});
    EXPECT_EQ(*container.read(distinctDependantProvider), QStringLiteral("u2!"));
    EXPECT_EQ(distinctDependantBuilds, 2);

    // The followed entry invalidated by hand: same value, nothing renewed.
    container.invalidate(distinctUserProvider);
    EXPECT_EQ(*container.read(distinctDependantProvider), QStringLiteral("u2!"));
    EXPECT_EQ(distinctDependantBuilds, 2);
    container.dispose();
}

}  // namespace
}  // namespace verdane
