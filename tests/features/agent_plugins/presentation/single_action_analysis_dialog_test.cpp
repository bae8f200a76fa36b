// The single-action analysis dialog in windows from wide to narrow, opened
// through its access checks against the test service with an analysis kept on
// the device: the frame fits the window, the copy button and "OK" are whole
// and in view, and "OK" closes it.
#include "features/agent_plugins/application/scenario_agent_providers.h"
#include "features/agent_plugins/infrastructure/agent_api_service.h"
#include "features/agent_plugins/presentation/single_action_analysis_dialog.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class SingleActionAnalysisDialogTest : public AgentPagesTest {};

// Whether the whole of `widget` is drawn inside `route`: not cut by a scroll
// area or the frame, and not beyond the window.
bool wholeInView(const QWidget* widget, const AppDialogRoute* route) {
    const QRect inRoute(widget->mapTo(route, QPoint(0, 0)), widget->size());
    return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect() &&
           route->rect().contains(inRoute);
}

TEST_F(SingleActionAnalysisDialogTest, FitsTheWindowWithItsButtonsInViewAndOkCloses) {
    struct Case {
        QSize window;
        int panelWidth;  // the frame's visible width
    };
    const Case cases[] = {{{1280, 800}, 720}, {{600, 760}, 520}, {{400, 700}, 320}};
    await(container().read(agentApiServiceProvider)->saveSingleActionAnalysis(
        QStringLiteral("single_a1"), QStringLiteral("A long kept analysis that wraps over several lines of the "
                                                     "dialog, however narrow the window it is shown in may be.")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        auto* page = show(new QWidget, c.window);
        bool closed = false;
        showSingleActionAnalysis(page, container(), domain::ActionEntity{.id = QStringLiteral("a1")}).then([&] {
            closed = true;
        });
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        AppDialogRoute* route = shownRoute();
        // The kept analysis is read before it is shown; under load that takes a while.
        ASSERT_TRUE(spinUntil([route] {
            return route->findChild<QWidget*>(QStringLiteral("single-action-analysis-copy")) != nullptr;
        }));
        ASSERT_TRUE(viewsSettled());
        auto* frame = route->findChild<AppAdaptiveAlertDialog*>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->panel()->width(), c.panelWidth);
        auto* ok = route->findChild<QPushButton*>(QStringLiteral("single-action-analysis-ok"));
        auto* copy = route->findChild<QWidget*>(QStringLiteral("single-action-analysis-copy"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(copy, nullptr) << "the kept analysis is shown with its copy button";
        EXPECT_TRUE(wholeInView(ok, route));
        EXPECT_TRUE(wholeInView(copy, route));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(spinUntil([&] { return closed; }));
        EXPECT_TRUE(viewsSettled());
    }
}

}  // namespace
}  // namespace verdane::test
