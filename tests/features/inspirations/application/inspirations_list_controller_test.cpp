// The list's loads against the test service when the page that owns the
// controller goes while a load is on its way.
#include "features/inspirations/application/inspirations_list_controller.h"
#include "tests/features/inspirations/inspiration_fixture.h"

#include <QCoreApplication>

namespace verdane::test {
namespace {

using InspirationsListControllerTest = InspirationTest;

TEST_F(InspirationsListControllerTest, AControllerGoneMidLoadEndsItsLoadWithoutTouchingItself) {
    seedRecord(QStringLiteral("kept"));
    // The service supports pinning: once known, a load reads the pinned pages too.
    ASSERT_TRUE(await(reads()->metadata()).pinningSupported());
    // Gone after each number of event-loop turns, so every await of the load is met once.
    for (int turns = 0; turns < 40; ++turns) {
        auto controller = std::make_unique<InspirationsListController>(container());
        bool ended = false;
        controller->load().then([&] { ended = true; });
        for (int turn = 0; turn < turns && !ended; ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        controller.reset();
        EXPECT_TRUE(spinUntil([&] { return ended; })) << turns;
    }
    // A controller that stays loads the record.
    InspirationsListController kept(container());
    await(kept.load());
    EXPECT_EQ(kept.state().records.size(), 1u);
}

}  // namespace
}  // namespace verdane::test
