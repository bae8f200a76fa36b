// The goals page against the test service: a goal added through the form
// shows as a card, completing it moves it to the Completed filter; a delete
// whose reload fails keeps the list; the empty, error and column layouts.
#include "core/localization/topic_texts.h"
#include "core/utils/scroll_position_service.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/goals/presentation/goal_filter_l10n.h"
#include "features/goals/presentation/pages/goals_page.h"
#include "features/main_scaffold/application/main_section_title.h"
#include "features/goals/presentation/widgets/add_goal_dialog.h"
#include "features/goals/presentation/widgets/goal_card.h"
#include "features/goals/presentation/widgets/goal_filter_chips.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"
#include "tests/support/l10n_test_support.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class GoalsPageTest : public GoalViewsTest {
protected:
    // Seed the service, and script any failure of the first load, before calling this: building
    // the page starts the load, and the method waits until it has ended, whether well or badly.
    GoalsPage* openPage(QSize size = {900, 700}, AppThemePreset preset = AppThemePreset::classicLight) {
        QWidget* host = window(preset, size);
        // A fixed noon on 5 March 2026 keeps whatever the page derives from the date independent
        // of the real day.
        auto* page = new GoalsPage(container(), nullptr, [] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0)); });
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        EXPECT_TRUE(goalsLoaded());
        return page;
    }
    // Polls because the list builds cards some time after the state changes. Null means that no
    // card with this id appeared in time.
    GoalCard* card(GoalsPage* page, const QString& id) {
        GoalCard* found = nullptr;
        spinUntil([&] { return (found = find<GoalCard>(page, QStringLiteral("goal-card-") + id)) != nullptr; });
        return found;
    }
    // Waits for the card to leave. It is also true at once when the card was never there, so check
    // that it was shown first.
    bool noCard(GoalsPage* page, const QString& id) {
        return spinUntil([&] { return find<GoalCard>(page, QStringLiteral("goal-card-") + id) == nullptr; });
    }
    // Accepts the confirmation on top. Complete and delete both use the same button names, so one
    // helper serves both, and each call checks the button layout as well.
    void confirm() {
        auto* dialog = topDialog<AppAdaptiveAlertDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* ok = find<QPushButton>(dialog, QStringLiteral("goal-confirm-ok"));
        auto* cancel = find<QPushButton>(dialog, QStringLiteral("goal-confirm-cancel"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        // The two buttons stand on one line, at one height.
        const QRect okBox(ok->mapTo(dialog, QPoint()), ok->size());
        // Both boxes are mapped into the dialog's coordinates, so they can be compared even if the
        // buttons have different parents.
        const QRect cancelBox(cancel->mapTo(dialog, QPoint()), cancel->size());
        EXPECT_EQ(okBox.height(), cancelBox.height());
        EXPECT_EQ(okBox.center().y(), cancelBox.center().y());
        // Cancel stands wholly to the left of OK.
        EXPECT_LT(cancelBox.right(), okBox.left());
        QTest::mouseClick(ok, Qt::LeftButton);
        // Waiting here keeps a later topDialog from finding this same dialog again.
        ASSERT_TRUE(dialogGone(dialog));
    }
};

TEST_F(GoalsPageTest, AnAddedGoalShowsAndOnceCompletedMovesToTheCompletedFilter) {
    seedGoals({});
    GoalsPage* page = openPage();
    // The list builds the views of its rows once it has laid them out.
    EXPECT_TRUE(spinUntil([&] { return find(page, QStringLiteral("goals-empty")) != nullptr; }));
    EXPECT_NE(find(page, QStringLiteral("goals-empty-hint")), nullptr);

    page->showAddGoalDialog();
    auto* dialog = topDialog<AddGoalDialog>();
    ASSERT_NE(dialog, nullptr);
    // The blanks around the name are typed on purpose: the goal must be stored as "Walk every
    // day".
    QTest::keyClicks(dialog->nameField()->lineEdit(), QStringLiteral("  Walk every day "));
    dialog->setSelectedDeadline(QDate::currentDate().addDays(10));
    // Given as 3 then 1 to show further down that the order of selection is kept and not sorted.
    dialog->setSelectedSeedIds({3, 1});
    ASSERT_TRUE(dialog->ready());
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(dialogGone(dialog));
    // The goal is in the state before the queue has been synchronised, so it appears without
    // waiting for the service.
    ASSERT_TRUE(spinUntil([&] { return goals()->state().goals.size() == 1; }));
    // A copy, taken before the synchronisation. Its id is used for all later lookups, which also
    // shows that the id survives being sent.
    const Goal created = goals()->state().goals.first();
    // The offline queue sends it with the next synchronisation.
    synchronizeQueue();
    ASSERT_TRUE(spinUntil([&] { return goals()->state().goals.size() == 1 && !goals()->state().isLoading; }));
    EXPECT_EQ(created.name, QStringLiteral("Walk every day"));
    EXPECT_EQ(created.seedIds, (QList<int>{3, 1}));
    // Reads the goal from the service, so this proves that the queue delivered it and not just
    // that the page shows it.
    EXPECT_EQ(serviceGoal(created.id.toStdString())["title"], "Walk every day");
    GoalCard* shown = card(page, created.id);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(snackText(window_->widget.window()), QStringLiteral("Goal \"Walk every day\" created successfully"));

    QTest::mouseClick(find<QToolButton>(shown, QStringLiteral("goal-card-complete")), Qt::LeftButton);
    confirm();
    ASSERT_TRUE(spinUntil([&] { return goals()->state().goals.first().status == GoalStatus::completed; }));
    // The filter the page opens with leaves out completed goals, so the card goes although the
    // goal stays in the state.
    EXPECT_TRUE(noCard(page, created.id));
    EXPECT_EQ(serviceGoal(created.id.toStdString())["status"], "COMPLETED");
    // Completing never wipes the goal's other fields on the service.
    EXPECT_EQ(serviceGoal(created.id.toStdString())["title"], "Walk every day");

    // Changes the filter through the chip, as a user would, and not through the controller.
    QTest::mouseClick(find<GoalFilterChips>(page, QStringLiteral("goal-filter-chips"))->chip(GoalFilter::completed),
                      Qt::LeftButton);
    GoalCard* completed = card(page, created.id);
    ASSERT_NE(completed, nullptr);
    EXPECT_EQ(find<QLabel>(completed, QStringLiteral("goal-card-status-badge"))->text(), QStringLiteral("Completed"));
    // A completed card has no complete button any more but can still be deleted.
    EXPECT_EQ(find<QToolButton>(completed, QStringLiteral("goal-card-complete")), nullptr);
    EXPECT_NE(find<QToolButton>(completed, QStringLiteral("goal-card-delete")), nullptr);
    // Under the Completed filter the page does not offer to add a goal.
    EXPECT_FALSE(page->addButton()->isVisible());
}

TEST_F(GoalsPageTest, ADeleteWhoseReloadFailsKeepsTheListAndSaysSo) {
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read")});
    GoalsPage* page = openPage();
    ASSERT_NE(card(page, QStringLiteral("g1")), nullptr);
    ASSERT_NE(card(page, QStringLiteral("g2")), nullptr);
    // Every attempt of the reload fails (the client retries a failed read three times).
    service().script({.method = "GET",
                      .path = QStringLiteral("/api/goals/all"),
                      .times = 4,
                      .status = 500,
                      .envelope = Envelope{.code = 500, .message = "服务繁忙"}});

    page->deleteGoal(QStringLiteral("g1"), QStringLiteral("Run"));
    confirm();
    // The delete itself reaches the service; only the reload after it fails.
    ASSERT_TRUE(spinUntil([&] { return !service().requests("POST", "/api/goals/delete").isEmpty(); }));
    ASSERT_TRUE(goalsLoaded());
    EXPECT_TRUE(noCard(page, QStringLiteral("g1")));
    EXPECT_NE(card(page, QStringLiteral("g2")), nullptr);
    // Still two goals, although g1's card has gone: the page shows a filtered view of the state,
    // and the failed reload has not emptied the list behind it.
    ASSERT_EQ(goals()->state().goals.size(), 2);
    EXPECT_EQ(snackText(window_->widget.window()), v149Text(english(), QStringLiteral("goalRefreshFailed")));
    // The failure was reported in the snack bar and does not stay in the state.
    EXPECT_FALSE(goals()->state().failure);
}

TEST_F(GoalsPageTest, NothingLoadedShowsTheErrorViewWithARetryThatRecovers) {
    seedGoals({goalJson("g1", "Run")});
    // Scripted before the page opens, so the first load and its three retries use up all four
    // failures. The retry button then gets the seeded goal.
    service().script({.method = "GET",
                      .path = QStringLiteral("/api/goals/all"),
                      .times = 4,
                      .status = 500,
                      .envelope = Envelope{.code = 500, .message = "服务繁忙"}});
    GoalsPage* page = openPage();
    QPushButton* retry = nullptr;
    // The assignment inside the condition keeps the button that was found for the click below.
    ASSERT_TRUE(spinUntil([&] { return (retry = find<QPushButton>(page, QStringLiteral("goals-retry"))) != nullptr; }));
    QStringList shown;
    // Collects all the texts of the error view, so the check does not depend on which label holds
    // the message.
    for (QLabel* label : find(page, QStringLiteral("goals-error"))->findChildren<QLabel*>()) {
        shown << label->text();
    }
    EXPECT_TRUE(shown.contains(v149Text(english(), QStringLiteral("goalLoadFailed"))));
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_NE(card(page, QStringLiteral("g1")), nullptr);
    // The error view may leave a moment after the card appears, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return find(page, QStringLiteral("goals-error")) == nullptr; }));
}

TEST_F(GoalsPageTest, WideLandscapeWindowsPairTheCardsAndSmallListsKeepRoomBelow) {
    std::vector<Json> five;
    // An odd number on purpose, so that the last row holds a single card.
    for (int i = 1; i <= 5; ++i) {
        five.push_back(goalJson("g" + std::to_string(i), "Goal " + std::to_string(i)));
    }
    seedGoals(five);
    GoalsPage* wide = openPage({1300, 800});
    ASSERT_NE(card(wide, QStringLiteral("g5")), nullptr);
    EXPECT_TRUE(wide->twoColumns());
    // Five goals in pairs make rows of 2, 2 and 1, so three rows.
    EXPECT_EQ(wide->findChildren<QWidget*>(QStringLiteral("goals-row")).size(), 3);
    EXPECT_EQ(wide->bottomGap(), 80);

    // Now narrower than it is high. The same page has to change its layout while open, and no
    // paired row may be left over.
    window_->widget.resize(700, 800);
    ASSERT_TRUE(spinUntil([&] { return !wide->twoColumns(); }));
    EXPECT_TRUE(spinUntil([&] { return wide->findChildren<QWidget*>(QStringLiteral("goals-row")).isEmpty(); }));
}

TEST_F(GoalsPageTest, TheListIsAModelWhoseRowsFollowTheStateAndKeepTheCardsOfUnchangedGoals) {
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read"), goalJson("g3", "Write")});
    // Built by hand and not through openPage, because the model has to be examined before the page
    // is laid out and loaded. At 900 by 900 the list has one column, so each key names one goal.
    QWidget* host = window(AppThemePreset::classicLight, {900, 900});
    auto* page = new GoalsPage(container(), nullptr, [] { return QDateTime(QDate(2026, 3, 5), QTime(12, 0)); });
    // Checked from the first row on: while loading, the list holds its header and footer and no data.
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(page->model()->itemCount(), 0);
    // Two rows with no items: itemCount leaves out the header and the footer, rowCount includes
    // them.
    EXPECT_EQ(page->model()->rowCount(), 2);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    ASSERT_TRUE(goalsLoaded());
    ASSERT_TRUE(spinUntil([&] {
        return page->model()->keys() == QStringList{"goal:g1", "goal:g2", "goal:g3"};
    })) << page->model()->keys().join(u',').toStdString();
    // Guarded pointers turn null when a card is deleted. A new card that happened to get the old
    // address could therefore not pass for the old one in the comparison below.
    const QPointer<GoalCard> first = card(page, QStringLiteral("g1"));
    const QPointer<GoalCard> third = card(page, QStringLiteral("g3"));
    ASSERT_TRUE(first && third);

    // One goal changes: its row gets a new card, the others keep theirs.
    page->completeGoal(QStringLiteral("g2"), QStringLiteral("Read"));
    confirm();
    ASSERT_TRUE(spinUntil([&] {
        // g2 has only been completed, not deleted, yet its key goes: the default filter leaves out
        // completed goals.
        return page->model()->keys() == QStringList{"goal:g1", "goal:g3"};
    })) << page->model()->keys().join(u',').toStdString();
    EXPECT_TRUE(noCard(page, QStringLiteral("g2")));
    // Same object as before, so the row was kept and not rebuilt.
    EXPECT_EQ(card(page, QStringLiteral("g1")), first.data());
    EXPECT_EQ(card(page, QStringLiteral("g3")), third.data());

    // A filter that shows nothing: one empty row; back, and the cards are built anew.
    goals()->setFilter(GoalFilter::deleted);
    // Checked without waiting: the keys change within the setFilter call, while the widgets for
    // them follow later and are waited for.
    EXPECT_EQ(page->model()->keys(), QStringList{QStringLiteral("empty")});
    EXPECT_TRUE(spinUntil([&] { return find(page, QStringLiteral("goals-empty")) != nullptr; }));
    goals()->setFilter(GoalFilter::all);
    EXPECT_EQ(page->model()->keys(), (QStringList{"goal:g1", "goal:g3"}));
    EXPECT_NE(card(page, QStringLiteral("g3")), nullptr);

    // Wide: the goals pair up in rows.
    window_->widget.resize(1400, 900);
    // A paired row has one key made from both goals, so the keys change with the column layout
    // even though the goals do not.
    ASSERT_TRUE(spinUntil([&] { return page->model()->keys() == QStringList{"row|goal:g1|goal:g3"}; }))
        << page->model()->keys().join(u',').toStdString();
    EXPECT_NE(card(page, QStringLiteral("g3")), nullptr);
}

TEST_F(GoalsPageTest, TheScrollPositionIsKeptPerUserAcrossVisits) {
    std::vector<Json> many;
    // Eight cards in a window 500 high give the list enough to scroll.
    for (int i = 1; i <= 8; ++i) {
        many.push_back(goalJson("g" + std::to_string(i), "Goal " + std::to_string(i)));
    }
    seedGoals(many);
    GoalsPage* first = openPage({480, 500});
    ASSERT_NE(card(first, QStringLiteral("g1")), nullptr);
    QScrollBar* bar = first->list()->verticalScrollBar();
    // A scroll bar clamps its value to its maximum. Setting 200 before the list is long enough
    // would store a smaller number.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 200; }));
    bar->setValue(200);
    // Leaving the page is played by deleting it; the position has to be stored by the time it is
    // read back below.
    delete first;
    const auto positions = container().read(scrollPositionServiceProvider);
    // Looked up by page and user, so another user would have a separate position.
    const std::optional<double> saved =
        await(positions->getScrollPosition(QStringLiteral("goals"), QStringLiteral("u1")));
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(*saved, 200);

    // A new window and a new page in the same container, as on a second visit.
    GoalsPage* again = openPage({480, 500});
    ASSERT_NE(card(again, QStringLiteral("g1")), nullptr);
    // Waited for, since 200 can only be reached once the new list has grown long enough.
    EXPECT_TRUE(spinUntil([&] { return again->list()->verticalScrollBar()->value() == 200; }));
}

TEST_F(GoalsPageTest, SuccessMessagesNameTheGoalInEachLanguage) {
    // The values put into the message, by placeholder name.
    const QMap<QString, QString> name{{QStringLiteral("name"), QStringLiteral("Run")}};
    struct Case {
        QString code;
        QString english, simplified, traditional;
    };
    // The last row holds a code with no text: it comes back unchanged in each language.
    const Case cases[] = {
        {"goals_refresh_success", "Refresh successful", "刷新成功", "重新整理成功"},
        {"goals_create_success", "Goal \"Run\" created successfully", "目标\"Run\"创建成功", "目標「Run」建立成功"},
        {"goals_permanent_delete_success", "Goal \"Run\" permanently deleted", "目标\"Run\"已彻底删除",
         "目標「Run」已徹底刪除"},
        {"something_else", "something_else", "something_else", "something_else"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GoalsPage::resolveSuccessMessage(english(), c.code, name), c.english);
        EXPECT_EQ(GoalsPage::resolveSuccessMessage(simplified(), c.code, name), c.simplified);
        EXPECT_EQ(GoalsPage::resolveSuccessMessage(traditional(), c.code, name), c.traditional);
    }
    // Without a name the message is still built, with nothing between the quotes.
    EXPECT_EQ(GoalsPage::resolveSuccessMessage(english(), QStringLiteral("goals_restore_success"), {}),
              QStringLiteral("Goal \"\" restored"));
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

// Runs without a page: the title works on the container alone.
TEST_F(GoalsPageTest, TheSectionTitleNamesTheFilterAndFollowsIt) {
    const std::optional<MainSectionTitle> title = mainSectionTitle(container(), MainDestination::goals);
    ASSERT_TRUE(title);
    // No goal list yet: nothing to name, and following it builds none.
    int changes = 0;
    const ProviderSubscription following = title->follow(container(), [&changes] { ++changes; });
    EXPECT_EQ(title->suffix(container(), english()), std::nullopt);
    // Neither following the title nor asking for its suffix may create the goal controller, which
    // would start a load just to draw a heading.
    EXPECT_FALSE(container().exists(goalControllerProvider));

    // Reading the state creates the controller, so from here on the title has something to follow.
    ASSERT_TRUE(goalsLoaded());
    EXPECT_EQ(title->suffix(container(), english()), std::nullopt);  // all goals
    // Taken after loading, because loading may count as changes too. The test asks only for more
    // than this, not for an exact number.
    const int beforeFilter = changes;
    goals()->setFilter(GoalFilter::completed);
    EXPECT_GT(changes, beforeFilter);
    EXPECT_EQ(
        title->suffix(container(), english()),
        std::optional<QString>(QStringLiteral(" - ") + GoalFilterL10n::getFullName(GoalFilter::completed, english())));
    // The separator belongs to the language: a dash with blanks around it in English, a bare one
    // in Simplified Chinese.
    EXPECT_EQ(
        title->suffix(container(), simplified()),
        std::optional<QString>(QStringLiteral("-") + GoalFilterL10n::getFullName(GoalFilter::completed, simplified())));
}

}  // namespace
}  // namespace verdane::test
