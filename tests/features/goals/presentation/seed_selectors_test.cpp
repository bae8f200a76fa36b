// The seed selectors and the create-custom-seed form against the test
// service: selection order, what Confirm and Cancel answer, deletion from the
// grid, and failures shown in the right place.
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/goals/presentation/widgets/create_custom_seed_dialog.h"
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/seed_choice_cell.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class SeedSelectorsTest : public GoalViewsTest {
protected:
    // Replaces the custom seeds of "u1" on the service. The negative name is derived from the
    // positive one, so "Patience" gets "Patience not". Call it before the seeds are first loaded.
    void seedCustomSeeds(const std::vector<std::pair<std::string, std::string>>& seeds) {
        Json mine = Json::object();
        for (const auto& [id, name] : seeds) {
            mine[id] =
                Json{{"seedId", id}, {"positiveName", name}, {"negativeName", name + " not"}, {"createdAt", nullptr}};
        }
        service().setState(QStringLiteral("custom_seeds"), Json{{"u1", mine}});
    }
    template <typename T>
    std::optional<T> finish(QCoro::Task<std::optional<T>>& task, bool& done, std::optional<T>& result) {
        EXPECT_TRUE(spinUntil([&] { return done; }));
        return result;
    }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
};

// All cases start from seeds 3 and 1, selected in that order. No answer and an empty list are
// different results: the first means the user backed out, the second that nothing was chosen and
// confirmed.
TEST_F(SeedSelectorsTest, PredefinedSelectorAnswersTheIdsInSelectionOrderOnlyOnConfirm) {
    QWidget* host = window();
    struct Case {
        const char* what;
        bool allowEmpty;
        std::function<void(PredefinedSeedSelectorDialog*)> act;
        std::optional<QList<int>> answer;
    };
    const Case cases[] = {
        {"toggling a seed off and on moves it to the end", false,
         [](PredefinedSeedSelectorDialog* d) {
             // Starting from 3, 1 the first click leaves 1 and the second puts 3 at the end, so
             // Confirm answers 1, 3.
             click(d->cell(3));
             click(d->cell(3));
             click(d->confirmButton());
         },
         QList<int>{1, 3}},
        {"cancel answers nothing after toggles", false,
         [](PredefinedSeedSelectorDialog* d) {
             click(d->cell(7));
             click(d->findChild<QPushButton*>(QStringLiteral("seed-selector-cancel")));
         },
         std::nullopt},
        {"escape answers nothing", false,
         [](PredefinedSeedSelectorDialog* d) { QTest::keyClick(AppDialogRoute::of(d), Qt::Key_Escape); }, std::nullopt},
        {"an empty selection may be confirmed when allowed", true,
         [](PredefinedSeedSelectorDialog* d) {
             // Both starting seeds are switched off, and Confirm still works because this case
             // allows an empty selection.
             click(d->cell(3));
             click(d->cell(1));
             click(d->confirmButton());
         },
         QList<int>{}},
    };
    for (const Case& c : cases) {
        bool done = false;
        std::optional<QList<int>> answer;
        auto picking = PredefinedSeedSelectorDialog::pick(host, {3, 1}, false, c.allowEmpty);
        // The continuation writes into locals of this round, so the loop waits for done before it
        // goes on.
        picking.then([&](std::optional<QList<int>> value) {
            answer = std::move(value);
            done = true;
        });
        auto* dialog = topDialog<PredefinedSeedSelectorDialog>();
        ASSERT_NE(dialog, nullptr) << c.what;
        // Cells are looked up by seed id, not by position in the selection. Seed 2 shows that only
        // the given ids start checked.
        EXPECT_TRUE(dialog->cell(1)->isChecked() && dialog->cell(3)->isChecked() && !dialog->cell(2)->isChecked());
        c.act(dialog);
        ASSERT_TRUE(spinUntil([&] { return done; })) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
    }
}

TEST_F(SeedSelectorsTest, PredefinedSelectorDisablesConfirmWhenEmptyAndShowsNegativeNames) {
    QWidget* host = window();
    // Set before the dialog opens, since the expected names below are the English ones.
    host->setLocale(QLocale(QLocale::English));
    // The first flag asks for the negative names, the second forbids an empty selection.
    auto picking = PredefinedSeedSelectorDialog::pick(host, {2}, true, false);
    auto* dialog = topDialog<PredefinedSeedSelectorDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cell(1)->params().main, QStringLiteral("Killing"));
    EXPECT_EQ(dialog->cell(10)->params().main, QStringLiteral("Wrong view"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    // Seed 2 is the only one selected, so switching it off empties the selection and Confirm has
    // to go grey.
    click(dialog->cell(2));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dismissAppDialog(dialog);
    EXPECT_TRUE(dialogGone(dialog));
}

// The two deletes end differently: c1 is free and goes, c2 is used by goal g1 and is refused. Both
// are deselected.
TEST_F(SeedSelectorsTest, DeletingASelectedCustomSeedDeselectsItAtOnceAndAFailedDeleteKeepsIt) {
    // The link from this goal to c2 is what makes the service refuse that delete.
    seedGoals({goalJson("g1", "Run", [](Json& g) { g["customSeedIds"] = Json::array({"c2"}); })});
    seedCustomSeeds({{"c1", "Patience"}, {"c2", "Focus"}});
    QWidget* host = window();
    // Both seeds must be loaded first, because the test looks up their cells as soon as the dialog
    // is shown.
    ASSERT_TRUE(spinUntil([&] { return seeds()->state().seeds.size() == 2 && !seeds()->state().isLoading; }));
    bool done = false;
    std::optional<QStringList> answer;
    // "gone" has no seed behind it and so no cell. It is there to show what happens to a selected
    // id that the list does not know.
    auto picking = CustomSeedSelectorDialog::pick(
        host, container(), {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("gone")}, true);
    picking.then([&](std::optional<QStringList> value) {
        answer = std::move(value);
        done = true;
    });
    auto* dialog = topDialog<CustomSeedSelectorDialog>();
    ASSERT_NE(dialog, nullptr);
    // Shown by the negative name first when asked to.
    EXPECT_EQ(dialog->cell(QStringLiteral("c1"))->params().main, QStringLiteral("Patience not"));
    EXPECT_EQ(dialog->cell(QStringLiteral("c1"))->params().second, QStringLiteral("Patience"));

    for (const QString& id : {QStringLiteral("c1"), QStringLiteral("c2")}) {
        QContextMenuEvent secondary(QContextMenuEvent::Mouse, QPoint(5, 5));
        // The event goes straight to the cell, as the platform would send it for a secondary
        // click, and opens the delete confirmation.
        QApplication::sendEvent(dialog->cell(id), &secondary);
        // Found by object name, because the selector underneath is an open dialog too.
        auto* confirm = topDialogNamed(QStringLiteral("custom-seed-delete-dialog"));
        ASSERT_NE(confirm, nullptr);
        click(confirm->findChild<QPushButton*>(QStringLiteral("custom-seed-delete-confirm")));
        ASSERT_TRUE(dialogGone(confirm));
        // Deselected at once, before the service answers.
        ASSERT_TRUE(spinUntil([&] { return !dialog->selectedSeedIds().contains(id); })) << id.toStdString();
        // The first delete has to finish before the second begins, so that the answers do not mix.
        ASSERT_TRUE(spinUntil([&] { return !seeds()->state().isLoading; }));
    }
    // c1 went; c2 is linked to a goal, so the service refused and it stays.
    ASSERT_TRUE(spinUntil([&] { return dialog->cell(QStringLiteral("c2")) != nullptr; }));
    EXPECT_EQ(dialog->cell(QStringLiteral("c1")), nullptr);
    EXPECT_TRUE(spinUntil([&] {
        return snackText(host->window()) == QStringLiteral("Delete failed. This seed may be linked to a goal.");
    }));
    // The refusal is shown once in the snack bar and not kept as a failure of the seed list.
    EXPECT_FALSE(seeds()->state().failure);

    click(dialog->findChild<QPushButton*>(QStringLiteral("seed-selector-confirm")));
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // From c1, c2 and "gone" both deleted ids were taken out. The refused delete does not select
    // c2 again, and the unknown id is passed through untouched.
    EXPECT_EQ(answer, QStringList{QStringLiteral("gone")});
}

TEST_F(SeedSelectorsTest, CreateCustomSeedFormRefusesLongPastesSendsNoBlankAntonymAndShowsItsFailure) {
    seedCustomSeeds({{"c1", "Patience"}});
    QWidget* host = window();
    ProviderContainer* app = &container();
    auto showing = showAppAnchoredDialog(host, [=] { return new CreateCustomSeedDialog(*app, host); });
    auto* dialog = topDialog<CreateCustomSeedDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !seeds()->state().isLoading; }));
    // A paste of 31 characters is refused whole, not cut to fit, so the field stays empty.
    QApplication::clipboard()->setText(QString(31, u'x'));
    dialog->nameField()->paste();
    EXPECT_TRUE(dialog->nameField()->text().isEmpty());
    // Blanks alone do not count as a name: the form is not ready, and clicking submit sends no
    // request.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(dialog->ready());
    click(dialog->submitButton());
    EXPECT_TRUE(service().requests("POST", "/api/custom-seeds/create").isEmpty());

    // A name the user already has: the service refuses inside a 200 answer.
    dialog->nameField()->selectAll();
    // Typed over the selected blanks. "Patience" is the name seeded as c1, so the form accepts it
    // and only the service can refuse.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("Patience"));
    QTest::keyClicks(dialog->antonymField(), QStringLiteral("  "));
    ASSERT_TRUE(dialog->ready());
    click(dialog->submitButton());
    // The refusal shows in the form's own banner. The dialog stays open with the name still in it,
    // ready to be corrected.
    ASSERT_TRUE(spinUntil([&] { return !dialog->bannerText().isEmpty(); }));
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Patience"));
    const auto sent = service().requests("POST", "/api/custom-seeds/create");
    ASSERT_EQ(sent.size(), 1);
    // The whole body is compared: an antonym of blanks is left out entirely and not sent as an
    // empty text.
    EXPECT_EQ(Json::parse(sent.first().body.toStdString()), (Json{{"positiveName", "Patience"}}));
    // The refused seed must not stay in the list, so only c1 is there.
    EXPECT_EQ(seeds()->state().seeds.size(), 1);

    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), QStringLiteral("Focus"));
    // A second submit from the same form works after a refusal, and success closes the dialog.
    click(dialog->submitButton());
    EXPECT_TRUE(dialogGone(dialog));
    // Read without a wait: by the time the dialog has gone, the new seed is already in the state.
    EXPECT_EQ(seeds()->state().seeds.size(), 2);
}

}  // namespace
}  // namespace verdane::test
