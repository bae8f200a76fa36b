// The goal selector: what Confirm answers after taps, ids of goals that are
// not offered, and the ways of closing that answer nothing.
#include "features/verdane/presentation/widgets/goal_selector_dialog.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Tests the goal selector by opening it over a window, tapping cells and reading what the dialog's
// task returns. Confirm answers a list of ids, which may be empty, while every other way of
// closing tried here answers no value at all. This helper builds the offered goals with just an id
// and a name, and the ids also form the object names by which the cells are found.
Goal goalSelectorGoal(const char* id, const char* name) {
    Goal goal;
    goal.id = QString::fromUtf8(id);
    goal.name = QString::fromUtf8(name);
    return goal;
}

TEST(GoalSelectorDialogTest, ConfirmAnswersTheChoiceInTapOrderWithIdsNotOffered) {
    ThemedWindow window(AppThemePreset::classicLight);
    window.widget.setLocale(QLocale(QLocale::English));
    const QList<Goal> goals{goalSelectorGoal("g1", "Run"), goalSelectorGoal("g2", "Read"),
                            goalSelectorGoal("g3", "Rest")};
    struct Case {
        const char* name;
        QList<Goal> offered;
        QStringList chosen;
        QStringList taps;
        QStringList answer;
        const char* count;
    };
    // In the second case the choice starts as g1, g2; the first tap on g1 leaves g2, and the next
    // adds g1 at the end, giving g2, g1. Ids chosen earlier therefore keep their order, and only a
    // new tap appends.
    const Case cases[] = {
        {"new ids after the earlier ones", goals, {"g2"}, {"g3", "g1"}, {"g2", "g3", "g1"}, "3 selected"},
        {"a goal chosen off and on moves to the end", goals, {"g1", "g2"}, {"g1", "g1"}, {"g2", "g1"}, "2 selected"},
        {"everything chosen off is an empty answer", goals, {"g1"}, {"g1"}, {}, "0 selected"},
        {"an id not offered is counted and kept", goals, {"gone"}, {"g2"}, {"gone", "g2"}, "2 selected"},
        {"nothing offered", {}, {"g9"}, {}, {"g9"}, "1 selected"},
    };
    for (const Case& c : cases) {
        const auto answer = runDialog<QStringList>(
            showGoalSelectorDialog(&window.widget, c.offered, c.chosen), [&](AppDialogRoute* route) {
                for (const QString& id : c.taps) {
                    auto* cell = route->findChild<QWidget*>(QStringLiteral("goal-selector-cell-") + id);
                    // A failed assertion here returns from this callback alone, so the case name
                    // is added to the message to tell which case it was.
                    ASSERT_NE(cell, nullptr) << c.name;
                    QTest::mouseClick(cell, Qt::LeftButton);
                }
                // Read before Confirm is pressed, while the dialog's labels still exist. The count
                // includes chosen ids that have no cell.
                EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("goal-selector-count"))->text(),
                          QString::fromUtf8(c.count))
                    << c.name;
                route->findChild<QPushButton*>(QStringLiteral("goal-selector-confirm"))->click();
            });
        // A confirmed empty choice must still have a value; without one it could not be told from
        // a cancelled dialog.
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(*answer, c.answer) << c.name;
    }
}

TEST(GoalSelectorDialogTest, CancelEscapeAndTheBarrierAnswerNothing) {
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    const QList<Goal> goals{goalSelectorGoal("g1", "Run")};
    // The last one clicks near the corner of the route, which is the barrier around the dialog.
    const std::function<void(AppDialogRoute*)> closers[] = {
        [](AppDialogRoute* route) { route->findChild<QPushButton*>(QStringLiteral("goal-selector-cancel"))->click(); },
        [](AppDialogRoute* route) { QTest::keyClick(route, Qt::Key_Escape); },
        [](AppDialogRoute* route) { QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3)); },
    };
    for (const auto& close : closers) {
        const auto answer =
            runDialog<QStringList>(showGoalSelectorDialog(&window.widget, goals, {"g1"}), [&](AppDialogRoute* route) {
                // The tap takes g1 off, so there is a change to throw away. The answer must then
                // be no value, neither the old choice nor an empty list.
                QTest::mouseClick(route->findChild<QWidget*>(QStringLiteral("goal-selector-cell-g1")), Qt::LeftButton);
                close(route);
            });
        EXPECT_EQ(answer, std::nullopt);
    }
}

}  // namespace
}  // namespace verdane::test
