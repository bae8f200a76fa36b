// The goal detail dialog's timeline for a given now and the milestone dialog
// over the real goal controller and test service.
#include "features/goals/presentation/widgets/goal_card.h"
#include "features/goals/presentation/widgets/goal_detail_dialog.h"
#include "features/goals/presentation/widgets/goal_progress_bar.h"
#include "features/goals/presentation/widgets/goal_timeline.h"
#include "features/goals/presentation/widgets/goal_view_style.h"
#include "features/goals/presentation/widgets/milestone_management_dialog.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"
#include "tests/support/l10n_test_support.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The expected day counts and markers below are worked out from this moment. The afternoon hour
// matters: a deadline stored as midnight of the same day has already passed, yet must still count
// as due today.
const QDateTime kNow(QDate(2026, 3, 10), QTime(15, 0));

// Builds a goal running from 1 to 31 March with no status or update time set here. The change runs
// last, so a case can override any of these values.
Goal detailGoal(std::function<void(Goal&)> change = {}) {
    Goal goal;
    goal.id = QStringLiteral("g1");
    goal.name = QStringLiteral("Run");
    goal.seedIds = {1};
    goal.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    goal.deadline = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
    if (change) {
        change(goal);
    }
    return goal;
}

std::vector<QString> markerNames(const std::vector<TimeMarkerData>& markers) {
    std::vector<QString> names;
    for (const TimeMarkerData& marker : markers) {
        // Keeps the text before the first line break, or the whole label if there is none, so
        // further lines do not affect the comparison.
        names.push_back(marker.label.section(u'\n', 0, 0));
    }
    return names;
}

TEST(GoalTimelineValuesTest, MarkersAndTrackFollowTheGoalsState) {
    struct Case {
        const char* what;
        Goal goal;
        std::vector<QString> markers;
        QColor filled;
        bool completedRest;
    };
    // Markers are listed in their order along the track. The overdue goal keeps the same three
    // markers as the one in progress, and only its colour turns red.
    const Case cases[] = {
        {"in progress", detailGoal(), {"Start", "Now", "Deadline"}, goalView::blue, false},
        {"completed with an update time",
         detailGoal([](Goal& g) {
             // A completed goal shows Done at its update time in place of Now. Without an update
             // time, as in the next case, it shows neither, and completedRest stays false.
             g.status = GoalStatus::completed;
             g.updatedAt = QDateTime(QDate(2026, 3, 20), QTime(8, 0));
         }),
         {"Start", "Done", "Deadline"},
         goalView::blue,
         true},
        {"completed without an update time",
         detailGoal([](Goal& g) { g.status = GoalStatus::completed; }),
         {"Start", "Deadline"},
         goalView::blue,
         false},
        {"overdue in progress",
         detailGoal([](Goal& g) { g.deadline = QDateTime(QDate(2026, 3, 8), QTime(0, 0)); }),
         {"Start", "Now", "Deadline"},
         goalView::red,
         false},
        {"created today with a milestone dated today",
         detailGoal([](Goal& g) {
             // Creation and the milestone fall on the same day, and the milestone's marker is the
             // one that remains while Start disappears. Its text is cut to ten characters and
             // three dots: "First steps taken" becomes "First step...".
             g.createdAt = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
             g.milestones = {{QStringLiteral("2026-03-10"), QStringLiteral("First steps taken")}};
         }),
         {"First step...", "Now", "Deadline"},
         goalView::blue,
         false},
    };
    for (const Case& c : cases) {
        // The names are checked after crowded markers have been thinned out, so a missing name may
        // have been a candidate.
        const auto markers = decrowdTimeMarkers(goalTimelineCandidates(c.goal, kNow, 408, english(), Qt::gray));
        EXPECT_EQ(markerNames(markers), c.markers) << c.what;
        const GoalTimelineValues values = goalTimelineValues(c.goal, kNow);
        EXPECT_EQ(values.filledColor, c.filled) << c.what;
        EXPECT_EQ(values.completedRest, c.completedRest) << c.what;
    }
    // Due today is not overdue while the day lasts.
    const Goal dueToday = detailGoal([](Goal& g) { g.deadline = QDateTime(QDate(2026, 3, 10), QTime(0, 0)); });
    EXPECT_FALSE(goalTimelineValues(dueToday, kNow).overdue);
    // The same goal a day later, on 11 March at 15:00, is past its deadline day.
    EXPECT_TRUE(goalTimelineValues(dueToday, kNow.addDays(1)).overdue);
    // A milestone date that cannot be parsed gives no time instead of an error.
    EXPECT_EQ(goalMilestoneTime(QStringLiteral("not a date")), std::nullopt);
}

class GoalDetailTest : public GoalViewsTest {};

TEST_F(GoalDetailTest, TheCardCountsDaysToTheEndOfTheDeadlineDayAndOffersWhatTheStateAllows) {
    QWidget* host = window();
    struct Case {
        const char* what;
        Goal goal;
        QString remaining;
        QStringList actions;
        bool edit;
    };
    // Days are counted by date, not by hours: from 10 March the 11th is 1 day and the 31st is 21,
    // while the 10th gives 0 although its midnight is 15 hours past. The deleted flag and the
    // deleted status are separate states: the flag offers restore and permanent deletion, the
    // status alone offers nothing.
    const Case cases[] = {
        {"due today", detailGoal([](Goal& g) { g.deadline = QDateTime(QDate(2026, 3, 10), QTime(0, 0)); }),
         "0 days left", QStringList{"goal-card-complete", "goal-card-delete"}, true},
        {"due tomorrow", detailGoal([](Goal& g) { g.deadline = QDateTime(QDate(2026, 3, 11), QTime(0, 0)); }),
         "1 day left", QStringList{"goal-card-complete", "goal-card-delete"}, true},
        {"overdue", detailGoal([](Goal& g) { g.deadline = QDateTime(QDate(2026, 3, 9), QTime(0, 0)); }), "Overdue",
         QStringList{"goal-card-complete", "goal-card-delete"}, true},
        {"flagged deleted", detailGoal([](Goal& g) { g.deleted = true; }), "21 days left",
         QStringList{"goal-card-restore", "goal-card-permanent-delete"}, false},
        {"status deleted", detailGoal([](Goal& g) { g.status = GoalStatus::deleted; }), QString(), QStringList{},
         false},
    };
    for (const Case& c : cases) {
        auto* card = new GoalCard(
            container(), c.goal, {}, [] { return kNow; }, host);
        auto* remaining = card->findChild<QLabel*>(QStringLiteral("goal-card-remaining"));
        // A card without the label counts as an empty text, which is what the last case expects.
        EXPECT_EQ(remaining ? remaining->text() : QString(), c.remaining) << c.what;
        QStringList actions;
        for (QToolButton* button : card->findChildren<QToolButton*>()) {
            // The edit button is checked on its own below; the other buttons must match in order
            // as well as in name.
            if (button->objectName() != u"goal-card-edit") {
                actions << button->objectName();
            }
        }
        EXPECT_EQ(actions, c.actions) << c.what;
        EXPECT_EQ(card->findChild<QToolButton*>(QStringLiteral("goal-card-edit")) != nullptr, c.edit) << c.what;
        // The host serves all the cases, so each card is removed before the next one is built.
        delete card;
    }
}

TEST_F(GoalDetailTest, MarkupInTheServiceTextsShowsAsTheCharactersItIs) {
    const QString heading = QStringLiteral(R"(<h1 style="color:red">x</h1>)");
    const QString image = QStringLiteral(R"(<img src="/etc/hostname">)");
    auto* card = new GoalCard(
        container(), detailGoal([&](Goal& g) {
            g.name = heading;
            g.description = image;
        }),
        {}, [] { return kNow; }, window());
    for (const auto& [name, text] : {std::pair{"goal-card-name", heading}, std::pair{"goal-card-description", image}}) {
        auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        // This is the check that matters: QLabel's default format would detect the tags and render
        // them, while text() returns the same characters in either format.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        EXPECT_EQ(label->text(), text) << name;
    }
    delete card;
}

TEST_F(GoalDetailTest, MilestonesSaveTheWholeListAndTheDetailShowsThemAtOnce) {
    seedGoals({goalJson("g1", "Run", [](Json& g) {
        g["description"] = "Daily";
        g["deadline"] = 1900000000000;
        // Two equal rows on purpose, for the deletion at the end of the test.
        g["milestones"] = Json::array({Json{{"date", "2026-01-02"}, {"content", "Started"}},
                                       Json{{"date", "2026-01-02"}, {"content", "Started"}}});
    })});
    // The goal is taken from the controller's list below, which must not be empty by then.
    ASSERT_TRUE(spinUntil([&] { return goals()->state().goals.size() == 1 && !goals()->state().isLoading; }));
    QWidget* host = window();
    // New milestones take their date from this clock, hence the 2026-03-07 in the expected lists.
    const GoalClock today = [] { return QDateTime(QDate(2026, 3, 7), QTime(10, 0)); };
    // The lambda below captures by value. A pointer keeps it referring to the one container, where
    // a captured reference would try to copy it.
    ProviderContainer* app = &container();
    const Goal goal = goals()->state().goals.first();
    auto detailShowing =
        showAppAnchoredDialog(host, [=] { return new GoalDetailDialog(*app, goal, host, today); });
    auto* detail = topDialog<GoalDetailDialog>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("goal-detail-status"))->text(), QStringLiteral("In Progress"));
    QTest::mouseClick(detail->milestoneButton(), Qt::LeftButton);
    auto* dialog =
        static_cast<MilestoneManagementDialog*>(topDialogNamed(QStringLiteral("milestone-management-dialog")));
    ASSERT_NE(dialog, nullptr);

    // Blank content is refused before anything is sent.
    QTest::keyClicks(dialog->contentField(), QStringLiteral("   "));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    EXPECT_TRUE(service().requests("POST", "/api/goals/update").isEmpty());

    for (const QString& text : {QStringLiteral("  Ran 5 km "), QStringLiteral("Ran 10 km")}) {
        // Typing over a selection replaces whatever the field still holds, such as the blanks
        // refused above.
        dialog->contentField()->selectAll();
        QTest::keyClicks(dialog->contentField(), text);
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
        // The field empties once a save is done. Typing the second text before that could mix it
        // with the first or lose it.
        ASSERT_TRUE(spinUntil([&] { return !dialog->saving() && dialog->contentField()->toPlainText().isEmpty(); }));
    }
    // Saved milestones keep their order, with new ones at the end and the outer spaces of "  Ran 5
    // km " trimmed. The dialog's own rows start with the newest, so "Ran 10 km" is last here and
    // first there.
    const QList<MilestoneItem> added{
        {"2026-01-02", "Started"}, {"2026-01-02", "Started"}, {"2026-03-07", "Ran 5 km"}, {"2026-03-07", "Ran 10 km"}};
    EXPECT_EQ(dialog->savedMilestones(), added);
    EXPECT_EQ(dialog->milestones().first().content, QStringLiteral("Ran 10 km"));
    EXPECT_EQ(serviceGoal("g1")["milestones"].size(), 4u);
    EXPECT_EQ(serviceGoal("g1")["description"], "Daily") << "saving milestones keeps the other fields";
    // The open detail dialog is never told directly; it has to pick up the saved goal by itself,
    // so the test waits for it.
    ASSERT_TRUE(spinUntil([&] { return detail->currentGoal().milestones.size() == 4; }));
    EXPECT_EQ(detail->timeline()->milestoneDots().size(), 4u);

    // Deleting one of two equal rows removes both from the saved list, one row here.
    const int duplicate = int(dialog->milestones().size()) - 1;
    QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("milestone-delete-") + QString::number(duplicate)),
                      Qt::LeftButton);
    QWidget* confirm = nullptr;
    // The confirmation is recognised by the button it contains, as other dialogs are open too. The
    // pointer is cleared on each pass so that a page found earlier is not used after it has gone.
    ASSERT_TRUE(spinUntil([&] {
        confirm = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* route = qobject_cast<AppDialogRoute*>(top);
            if (route && route->isVisible() && !route->closing() &&
                route->page()->findChild<QPushButton*>(QStringLiteral("milestone-delete-confirm"))) {
                confirm = route->page();
            }
        }
        return confirm != nullptr;
    }));
    QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("milestone-delete-confirm")), Qt::LeftButton);
    // Four rows were showing, so a count of three tells that the confirmed deletion has gone
    // through.
    ASSERT_TRUE(spinUntil([&] { return dialog->milestones().size() == 3; }));
    EXPECT_EQ(dialog->savedMilestones(),
              (QList<MilestoneItem>{{"2026-03-07", "Ran 5 km"}, {"2026-03-07", "Ran 10 km"}}));
    EXPECT_EQ(serviceGoal("g1")["milestones"].size(), 2u);
}

}  // namespace
}  // namespace verdane::test
