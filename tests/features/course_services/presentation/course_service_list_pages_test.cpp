// The course-service list pages in a wide pane: each list keeps to its
// column, centred, instead of running across the whole window.
#include "features/course_services/presentation/pages/ai_feedback_history_page.h"
#include "features/course_services/presentation/pages/service_points_page.h"
#include "features/course_services/presentation/pages/team_summaries_page.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <functional>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Builds each list page in a window 1280 pixels wide, finds its list by object name and measures
// the list's width and left edge. The test service's account is signed in first, since the pages
// read their data through the app's container. Every page gets a window of its own, so no layout
// carries over to the next case.
class CourseServiceListPagesTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
};

TEST_F(CourseServiceListPagesTest, AWidePaneCentresEachListInItsColumn) {
    struct Case {
        const char* list;
        int width;
        std::function<QWidget*()> build;
    };
    const Case cases[] = {
        {"service-points-ledger", 800, [&] { return new ServicePointsPage(container()); }},
        {"team-summaries-history", 860, [&] { return new TeamSummariesPage(container()); }},
        {"ai-feedback-history-list", 800, [&] { return new AiFeedbackHistoryPage(container()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ThemedWindow window(AppThemePreset::classicLight, {1280, 800});
        publishApp(&window.widget);
        QWidget* page = c.build();
        page->setParent(&window.widget);
        page->resize(1280, 800);
        page->show();
        // Geometry is settled while events run; measured before this, the list could still have
        // its initial size.
        runPendingEvents();
        auto* list = page->findChild<QWidget*>(QString::fromLatin1(c.list));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->width(), c.width);
        const int left = list->mapTo(page, QPoint(0, 0)).x();
        // A column of 800 starts at (1280 - 800) / 2 = 240 and one of 860 at 210. Two pixels of
        // tolerance allow for rounding.
        EXPECT_NEAR(left, (1280 - c.width) / 2, 2) << "centred";
        delete page;
    }
}

}  // namespace
}  // namespace verdane::test
