// The add and edit goal forms over the real goal controller and test service:
// the limits as typed, what blocks a save, closing only an unchanged form,
// the failure banner, and the requests the forms send.
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_validated_field.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/goals/presentation/widgets/add_goal_dialog.h"
#include "features/goals/presentation/widgets/edit_goal_dialog.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Adds to GoalViewsTest what the tests below share: opening a form in a real dialog route,
// pressing Escape on it, asking whether it is still the page shown, and a filled goal for the edit
// form to start from.
class GoalFormDialogsTest : public GoalViewsTest {
protected:
    // Shows the dialog through the app's own anchored route and hands back the page on top. The
    // builder captures by value, so the arguments stay usable after this call returns. The
    // container is captured as a pointer because a by-value capture of the reference would copy
    // the container itself. Callers assert that the result is not null before they use it.
    template <typename Dialog, typename... Args>
    Dialog* open(Args... args) {
        QWidget* host = window();
        ProviderContainer* app = &container();
        auto showing = showAppAnchoredDialog(host, [=] { return new Dialog(*app, args..., host); });
        Q_UNUSED(showing);
        return topDialog<Dialog>();
    }
    static void escape(QWidget* dialog) { QTest::keyClick(AppDialogRoute::of(dialog), Qt::Key_Escape); }
    // Lets the views settle first, so that a close set off by the last key or click is seen here.
    // The dialog pointer is only compared with the route's page, never followed, and no route at
    // all also counts as not shown.
    bool stillShown(QWidget* dialog) {
        viewsSettled();
        AppDialogRoute* route = shownRoute();
        return route && route->page() == dialog;
    }
    // An empty optional means that the field shows no error, which is different from an error with
    // an empty text.
    static std::optional<QString> fieldError(GoalFormTextField* field) { return field->validated()->errorText(); }
    // The values matter to the edit cases: two seeds so that their order can be swapped, and a
    // deadline at 18:30 so that picking the same day again can be told apart from a changed time.
    // The dates count from today, which keeps the deadline five days ahead whenever the test runs.
    Goal storedGoal() {
        Goal goal;
        goal.id = QStringLiteral("g1");
        goal.name = QStringLiteral("Run");
        goal.description = QStringLiteral("Every morning");
        goal.deadline = QDateTime(QDate::currentDate().addDays(5), QTime(18, 30));
        goal.seedIds = {2, 5};
        goal.customSeedIds = {QStringLiteral("c1")};
        goal.createdAt = QDateTime::currentDateTime().addDays(-1);
        goal.milestones = {{QStringLiteral("2026-01-02"), QStringLiteral("Started")}};
        return goal;
    }
};

TEST_F(GoalFormDialogsTest, AddFormTakesTypedLimitsAndNeedsAPredefinedSeed) {
    seedGoals({});
    auto* dialog = open<AddGoalDialog>();
    ASSERT_NE(dialog, nullptr);
    // One character more than the limit is typed, key by key: the first 50 are taken and the 51st
    // is refused, so the counter reads 50/50.
    QTest::keyClicks(dialog->nameField()->lineEdit(), QString(51, u'n'));
    EXPECT_EQ(dialog->nameField()->text().size(), 50);
    EXPECT_EQ(dialog->nameField()->counter()->text(), QStringLiteral("50/50"));
    QTest::keyClicks(dialog->descriptionField()->plainTextEdit(), QStringLiteral("calm"));
    // The emoji goes in through the editor's insert call and not as a key press, so the field has
    // to refuse it on the text change itself. The four letters typed before it must survive.
    dialog->descriptionField()->plainTextEdit()->insertPlainText(QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(dialog->descriptionField()->text(), QStringLiteral("calm"));

    // A name, a deadline and only custom seeds: the save is refused and says why.
    dialog->setSelectedDeadline(QDate::currentDate().addDays(2));
    dialog->setSelectedCustomSeedIds({QStringLiteral("c1")});
    EXPECT_FALSE(dialog->ready());
    EXPECT_FALSE(dialog->submitButton()->ready());
    // The button takes the click even though ready() is false, and the press is what leads to the
    // message and the marked seed tile checked below.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    const auto checks = dialog->findChildren<AppValidatedField*>();
    QStringList messages;
    // Gathers the errors of the whole form and not just the seed one. Comparing with a list of one
    // entry therefore also checks that the name and the deadline raise no complaint.
    for (AppValidatedField* check : checks) {
        if (check->errorText()) {
            messages << *check->errorText();
        }
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please select at least one seed")});
    EXPECT_TRUE(dialog->seedTile()->error());
    EXPECT_TRUE(service().requests("POST", "/api/goals/create").isEmpty());

    // Spaces only: the name check names what is missing, the description is sent as none.
    dialog->nameField()->lineEdit()->setSelection(0, 50);
    // The selection covers all 50 characters, so the first space typed replaces the old name and
    // the field ends up holding three spaces.
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("   "));
    // With a predefined seed chosen the seed rule is met, which leaves the name as the thing that
    // still blocks the form. No further press on the submit button is needed for its error to be
    // there.
    dialog->setSelectedSeedIds({4});
    EXPECT_EQ(fieldError(dialog->nameField()), QStringLiteral("Please enter goal name"));
    dialog->descriptionField()->plainTextEdit()->selectAll();
    QTest::keyClicks(dialog->descriptionField()->plainTextEdit(), QStringLiteral("  "));
    EXPECT_FALSE(dialog->request().description.has_value());
}

TEST_F(GoalFormDialogsTest, OnlyAnUnchangedAddFormClosesByEscapeWhileCancelAlwaysCloses) {
    seedGoals({});
    auto* empty = open<AddGoalDialog>();
    ASSERT_NE(empty, nullptr);
    // Nothing was entered, so Escape may close the form without asking.
    escape(empty);
    EXPECT_TRUE(dialogGone(empty));

    auto* typed = open<AddGoalDialog>();
    ASSERT_NE(typed, nullptr);
    // A single space is enough to count as a change, although the name check treats a name made of
    // spaces as missing. The two rules look at the text differently.
    QTest::keyClicks(typed->nameField()->lineEdit(), QStringLiteral(" "));
    escape(typed);
    EXPECT_TRUE(stillShown(typed));
    // A press on the barrier is ignored too.
    AppDialogRoute* route = AppDialogRoute::of(typed);
    // The point lies three pixels in from the route's top left corner, away from the form, so the
    // press reaches the route and not one of the form's controls.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(stillShown(typed));
    // Cancel is the explicit way out and discards the typed text, where Escape and the barrier
    // would not.
    QTest::mouseClick(typed->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogGone(typed));
}

TEST_F(GoalFormDialogsTest, AFailedCreationStaysInTheBannerWithTheFormKept) {
    seedGoals({});
    // The service refuses the creation itself, which the offline queue would take instead.
    openApp({.signIn = QStringLiteral("u1"), .overrides = {unwired(goalRepositoryWrapperProvider)}});
    // The HTTP status is 200 and the refusal sits in the envelope's code 409, so the form has to
    // go by the envelope. The script answers one request only, which lets the second attempt
    // further down reach the service's normal handling.
    service().script({.method = "POST",
                      .path = QStringLiteral("/api/goals/create"),
                      .times = 1,
                      .status = 200,
                      .envelope = Envelope{.code = 409, .message = "目标名称重复", .errorCode = "GOAL_EXISTS"}});
    auto* dialog = open<AddGoalDialog>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("Run"));
    dialog->setSelectedDeadline(QDate::currentDate().addDays(3));
    dialog->setSelectedSeedIds({1});
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    // Waits for both conditions, because the checks on the kept form and the enabled cancel button
    // hold only once the submission has ended.
    ASSERT_TRUE(spinUntil([&] { return !dialog->bannerText().isEmpty() && !dialog->submitting(); }));
    EXPECT_TRUE(stillShown(dialog));
    // The banner must carry the service's own message without the text form of the failure object
    // around it.
    EXPECT_FALSE(dialog->bannerText().contains(QStringLiteral("Failure.")));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Run"));
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    EXPECT_TRUE(dialog->bannerText().contains(QStringLiteral("目标名称重复")));

    // The second attempt clears the banner, saves and closes.
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogGone(dialog));
    // The refused attempt must leave nothing behind: exactly one goal is held after two presses.
    ASSERT_EQ(goals()->state().goals.size(), 1);
}

TEST_F(GoalFormDialogsTest, EditFormCountsOnlyRealChangesAsUnsaved) {
    const Goal goal = storedGoal();
    struct Case {
        const char* what;
        std::function<void(EditGoalDialog*)> change;
        bool unsaved;
    };
    // Each case is one change made to a freshly opened form, with the answer hasUnsavedChanges()
    // must then give. The form is compared with the goal it was opened for, so an edit that is
    // undone leaves nothing unsaved.
    const Case cases[] = {
        {"opened", [](EditGoalDialog*) {}, false},
        {"a character typed and deleted",
         [](EditGoalDialog* d) {
             QTest::keyClick(d->nameField()->lineEdit(), Qt::Key_X);
             QTest::keyClick(d->nameField()->lineEdit(), Qt::Key_Backspace);
         },
         false},
        {"a seed deselected and selected again",
         [](EditGoalDialog* d) {
             // The stored order is 2, 5. The same seeds as 5, 2 must count as equal, so the
             // comparison may not depend on the order of selection.
             d->setSelectedSeedIds({5, 2});
         },
         false},
        {"the same deadline day picked", [&](EditGoalDialog* d) { d->setSelectedDeadline(goal.deadline->date()); },
         false},
        {"another deadline day", [&](EditGoalDialog* d) { d->setSelectedDeadline(goal.deadline->date().addDays(1)); },
         true},
        {"a custom seed removed", [](EditGoalDialog* d) { d->setSelectedCustomSeedIds({}); }, true},
        {"a trailing space in the description",
         [](EditGoalDialog* d) {
             // The cursor is moved to the end so that the space really trails the text. "Every
             // morning" followed by a space is a change, so the comparison does not trim.
             d->descriptionField()->plainTextEdit()->moveCursor(QTextCursor::End);
             QTest::keyClicks(d->descriptionField()->plainTextEdit(), QStringLiteral(" "));
         },
         true},
    };
    for (const Case& c : cases) {
        auto* dialog = open<EditGoalDialog>(goal);
        ASSERT_NE(dialog, nullptr) << c.what;
        c.change(dialog);
        EXPECT_EQ(dialog->hasUnsavedChanges(), c.unsaved) << c.what;
        // Escape must agree with the flag: an unchanged form closes here, a changed one stays and
        // has to be cancelled, so that the next case starts with no dialog left open.
        escape(dialog);
        if (c.unsaved) {
            EXPECT_TRUE(stillShown(dialog)) << c.what;
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        }
        EXPECT_TRUE(dialogGone(dialog)) << c.what;
    }
}

TEST_F(GoalFormDialogsTest, EditSavesTheFormAndClearsAnEmptiedDescriptionWithoutTouchingMilestones) {
    seedGoals({goalJson("g1", "Run", [](Json& g) {
        g["description"] = "Every morning";
        g["seedIds"] = Json::array({2, 5});
        g["milestones"] = Json::array({Json{{"date", "2026-01-02"}, {"content", "Started"}}});
    })});
    // The goal has to reach the controller first, since taking first() from an empty list is not
    // allowed.
    ASSERT_TRUE(spinUntil([&] { return goals()->state().goals.size() == 1; }));
    auto* dialog = open<EditGoalDialog>(goals()->state().goals.first());
    ASSERT_NE(dialog, nullptr);
    dialog->descriptionField()->plainTextEdit()->selectAll();
    QTest::keyClick(dialog->descriptionField()->plainTextEdit(), Qt::Key_Delete);
    dialog->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("Run far"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    EXPECT_TRUE(dialogGone(dialog));

    const Json stored = serviceGoal("g1");
    EXPECT_EQ(stored["title"], "Run far");
    // An emptied description is stored as null, not as an empty string.
    EXPECT_TRUE(stored["description"].is_null());
    // The seeds were not touched in the form and must come back as they were, and the milestone
    // must still be there after the save.
    EXPECT_EQ(stored["seedIds"], Json::array({2, 5}));
    ASSERT_EQ(stored["milestones"].size(), 1u);
    EXPECT_EQ(goals()->state().goals.first().name, QStringLiteral("Run far"));
}

}  // namespace
}  // namespace verdane::test
