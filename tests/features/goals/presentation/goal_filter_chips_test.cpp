// The filter chips and names: labels, titles and suffixes in each language,
// the selection following the controller, and tooltips by layout.
#include "features/goals/presentation/goal_filter_l10n.h"
#include "features/goals/presentation/widgets/goal_filter_chips.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"
#include "tests/support/l10n_test_support.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Chips use the short label and the page title uses the full name or a suffix. English joins the
// suffix with " - ", Chinese with a bare hyphen.
TEST(GoalFilterL10nTest, NamesTitlesAndSuffixesFollowTheLanguage) {
    EXPECT_EQ(GoalFilterL10n::getLabel(GoalFilter::seed8, english()), QStringLiteral("Rejoicing"));
    EXPECT_EQ(GoalFilterL10n::getFullName(GoalFilter::seed8, english()),
              QStringLiteral("Rejoicing in Others' Success"));
    EXPECT_EQ(GoalFilterL10n::getLabel(GoalFilter::deleted, traditional()), QStringLiteral("已刪除"));
    // A status filter has no longer form, so both calls must agree.
    EXPECT_EQ(GoalFilterL10n::getFullName(GoalFilter::completed, simplified()),
              GoalFilterL10n::getLabel(GoalFilter::completed, simplified()));
    EXPECT_EQ(GoalFilterL10n::getPageTitle(GoalFilter::all, english()), QStringLiteral("Goals"));
    EXPECT_EQ(GoalFilterL10n::getPageTitle(GoalFilter::seed1, english()), QStringLiteral("Goals - Protecting Life"));
    EXPECT_EQ(GoalFilterL10n::getPageTitle(GoalFilter::seed1, traditional()), QStringLiteral("目標-保護生命"));
    // The unfiltered list has no suffix at all, which differs from an empty one; its title is the
    // plain "Goals" checked above.
    EXPECT_EQ(GoalFilterL10n::getPageTitleSuffix(GoalFilter::all, english()), std::nullopt);
    EXPECT_EQ(GoalFilterL10n::getPageTitleSuffix(GoalFilter::seed10, english()),
              QStringLiteral(" - Understanding Seeds"));
    EXPECT_EQ(GoalFilterL10n::getPageTitleSuffix(GoalFilter::seed10, simplified()),
              QStringLiteral("-维持正确的世界观"));
}

class GoalFilterChipsTest : public GoalViewsTest {};

TEST_F(GoalFilterChipsTest, SelectionFollowsTheControllerAndTooltipsFollowTheLayout) {
    seedGoals({goalJson("g1", "Run", [](Json& g) { g["seedIds"] = Json::array({3}); })});
    // One narrow and one wide window, the second expected to use the expanded layout. Both rounds
    // share the same controller, so whatever filter the first leaves behind is what the second
    // starts with.
    for (const auto& [size, expanded] : {std::pair{QSize(480, 800), false}, std::pair{QSize(1300, 800), true}}) {
        QWidget* host = window(AppThemePreset::classicLight, size);
        auto* chips = new GoalFilterChips(container());
        (new QVBoxLayout(host))->addWidget(chips);
        // Without margins the chips get the full window width that the case names.
        host->layout()->setContentsMargins(0, 0, 0, 0);
        ASSERT_TRUE(goalsLoaded());
        // Lets the layout settle before chips are clicked at their positions.
        runPendingEvents();

        EXPECT_TRUE(chips->chip(GoalFilter::all)->isChecked());
        QTest::mouseClick(chips->chip(GoalFilter::seed3), Qt::LeftButton);
        EXPECT_EQ(goals()->state().currentFilter, GoalFilter::seed3);
        EXPECT_TRUE(chips->chip(GoalFilter::seed3)->isChecked());
        EXPECT_FALSE(chips->chip(GoalFilter::all)->isChecked());
        // Tapping the selected chip again keeps it selected; a change elsewhere moves the selection.
        QTest::mouseClick(chips->chip(GoalFilter::seed3), Qt::LeftButton);
        EXPECT_TRUE(chips->chip(GoalFilter::seed3)->isChecked());
        // Goes through the controller and not through a click, to show that the chips follow its
        // state and do not merely track their own clicks.
        goals()->setFilter(GoalFilter::deleted);
        EXPECT_TRUE(chips->chip(GoalFilter::deleted)->isChecked());
        EXPECT_FALSE(chips->chip(GoalFilter::seed3)->isChecked());

        // A seed chip has a tooltip only in the expanded layout, the chip for all goals has none
        // in either, and the completed chip has one in both.
        EXPECT_EQ(chips->chip(GoalFilter::seed8)->toolTip().isEmpty(), !expanded);
        EXPECT_TRUE(chips->chip(GoalFilter::all)->toolTip().isEmpty());
        EXPECT_EQ(chips->chip(GoalFilter::completed)->toolTip(), QStringLiteral("Completed"));
        // The status chips stay outside the part that scrolls.
        EXPECT_FALSE(chips->scrollingPart()->isAncestorOf(chips->chip(GoalFilter::completed)));
        EXPECT_TRUE(chips->scrollingPart()->isAncestorOf(chips->chip(GoalFilter::seed10)));
        EXPECT_TRUE(chips->chip(GoalFilter::deleted)->isVisible());
        // Restores the starting filter, since the next round first expects the chip for all goals
        // to be selected.
        goals()->setFilter(GoalFilter::all);
    }
}

// A chip row that does not fit marks the end beyond which chips lie; scrolling there moves the mark to the
// other end, and its click scrolls.
TEST_F(GoalFilterChipsTest, AnEndWithChipsBeyondItShowsAScrollHint) {
    // The row is too long for 480 and 800 but fits in 1900, so both outcomes are covered.
    for (const int width : {480, 800, 1900}) {
        SCOPED_TRACE(width);
        QWidget* host = window(AppThemePreset::classicLight, QSize(width, 700));
        auto* chips = new GoalFilterChips(container());
        (new QVBoxLayout(host))->addWidget(chips);
        ASSERT_TRUE(goalsLoaded());
        runPendingEvents();
        QScrollArea* scroll = chips->scrollingPart();
        // A hint that was never created counts as hidden. Visibility is asked relative to the
        // host, so the answer does not depend on the host itself being on screen.
        const auto hint = [&](const char* name) {
            auto* found = chips->findChild<QWidget*>(QString::fromLatin1(name));
            return found && found->isVisibleTo(host);
        };
        // Maps the right edge of the last scrolling chip into the viewport. An x beyond the
        // viewport's width means chips are cut off there, and the value shrinks as the row
        // scrolls.
        const auto chipsBeyondRight = [&] {
            const QWidget* last = chips->chip(GoalFilter::seed10);
            return last->mapTo(scroll->viewport(), QPoint(last->width(), 0)).x() > scroll->viewport()->width();
        };
        const bool overflows = chipsBeyondRight();
        // Measured from the geometry first, so the hint is compared with what really overflows and
        // not only with the width.
        EXPECT_EQ(overflows, width < 1900);
        EXPECT_EQ(hint("goal-filter-more-right"), overflows);
        EXPECT_FALSE(hint("goal-filter-more-left"));
        // With everything in view there is nothing to scroll, so the remaining steps do not apply.
        if (!overflows) {
            continue;
        }
        static_cast<QAbstractButton*>(chips->findChild<QWidget*>(QStringLiteral("goal-filter-more-right")))->click();
        runPendingEvents();
        // A click need only move the row some way, so the bar is set to its maximum afterwards to
        // reach the end for certain.
        EXPECT_GT(scroll->horizontalScrollBar()->value(), 0);
        EXPECT_TRUE(hint("goal-filter-more-left"));
        scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
        runPendingEvents();
        EXPECT_FALSE(chipsBeyondRight());
        EXPECT_FALSE(hint("goal-filter-more-right"));
        // At the far end the hidden chips lie to the left, so only that mark remains.
        EXPECT_TRUE(hint("goal-filter-more-left"));
    }
}

}  // namespace
}  // namespace verdane::test
