/*
 * Checks that the statistics page is bound to the account that opened it: once another account
 * signs in, the figures disappear and a refresh yields nothing.
 */
#include "features/practice/application/practice_calendar_statistics_controller.h"
#include "features/practice/presentation/pages/calendar_statistics_page.h"
#include "features/practice/presentation/widgets/practice_metrics_grid.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using CalendarStatisticsPageTest = PracticeCalendarTest;

TEST_F(CalendarStatisticsPageTest, AnotherAccountSeesNothingOfTheFigures) {
    serveCalendar({{"enabled", true}, {"plans", {calendarPlan("p1", "A")}}});
    auto* page = place(new PracticeCalendarStatisticsPage(container()));
    ASSERT_TRUE(spinUntil([&] { return page->controller().state().snapshot.has_value(); }));
    viewsSettled();
    // The figures must be on screen before the switch; otherwise their absence afterwards would
    // prove nothing.
    EXPECT_NE(shown<PracticeMetricsGrid>(page, QStringLiteral("calendar-statistics-metrics")), nullptr);

    signIn(QStringLiteral("u2"));
    // The page notices the change of account asynchronously, so the test waits for the controller
    // before it looks at the widgets.
    ASSERT_TRUE(spinUntil([&] { return !page->controller().ownerSignedIn(); }));
    viewsSettled();
    EXPECT_EQ(shown<PracticeMetricsGrid>(page, QStringLiteral("calendar-statistics-metrics")), nullptr);
    EXPECT_EQ(await(page->controller().refresh(false)), PracticeCalendarStatisticsController::RefreshResult::none);
}

}  // namespace
}  // namespace verdane::test
