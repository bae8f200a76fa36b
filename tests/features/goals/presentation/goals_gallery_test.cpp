// Renders the goal views to <build>/gallery/goals-*.png for a reviewer: the
// goals page in one and two columns, the goal detail dialog and the add-goal
// dialog, in the classic light and the liquid-glass dark presets.
#include "core/theme/app_theme_surface.h"
#include "features/goals/presentation/pages/goals_page.h"
#include "features/goals/presentation/widgets/add_goal_dialog.h"
#include "features/goals/presentation/widgets/custom_seed_selector_dialog.h"
#include "features/goals/presentation/widgets/goal_card.h"
#include "features/goals/presentation/widgets/goal_detail_dialog.h"
#include "features/goals/presentation/widgets/predefined_seed_selector_dialog.h"
#include "tests/features/goals/presentation/goal_views_fixture.h"
#include "tests/support/gallery.h"

#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The page and the detail dialog take this as their current time, so what they work out from the
// date does not change with the day the test runs. It is local time, like the stamps from
// galleryMs.
const QDateTime kGalleryNow(QDate(2026, 3, 10), QTime(15, 0));

qint64 galleryMs(QDate day, QTime time = QTime(9, 0)) { return QDateTime(day, time).toMSecsSinceEpoch(); }

class GoalsGalleryTest : public GoalViewsTest {
protected:
    // The goals differ on purpose: one with custom seeds and milestones, one past its deadline,
    // one with a long name and no deadline, one with a far deadline and one with a near one. Call
    // it before a controller loads, since it only fills the service.
    void seedGallery() {
        seedGoals({
            goalJson("g1", "每天晨跑五公里",
                     [](Json& g) {
                         g["description"] = "坚持有氧运动，保持身体健康";
                         g["seedIds"] = Json::array({1, 5});
                         g["customSeedIds"] = Json::array({"c1"});
                         g["createdAt"] = galleryMs(QDate(2026, 3, 1));
                         // Midnight at the start of 31 March, while the gallery clock stands at
                         // 15:00 on 10 March, so this goal is still running.
                         g["deadline"] = galleryMs(QDate(2026, 3, 31), QTime(0, 0));
                         g["milestones"] = Json::array({Json{{"date", "2026-03-04"}, {"content", "第一次跑完五公里"}},
                                                        Json{{"date", "2026-03-08"}, {"content", "配速提升到六分钟"}}});
                     }),
            goalJson("g2", "读完三本书",
                     [](Json& g) {
                         g["seedIds"] = Json::array({8});
                         g["createdAt"] = galleryMs(QDate(2026, 2, 1));
                         // 5 March lies before the gallery clock of 10 March, which makes this the
                         // overdue goal.
                         g["deadline"] = galleryMs(QDate(2026, 3, 5), QTime(0, 0));
                     }),
            goalJson("g3", "学会说话前先想三秒，不说伤人的话，也不说无意义的闲话",
                     [](Json& g) {
                         g["seedIds"] = Json::array({4, 6, 7});
                         // No deadline is set here, so the card is also drawn without one.
                         g["createdAt"] = galleryMs(QDate(2026, 3, 9));
                     }),
            goalJson("g4", "每周给父母打电话",
                     [](Json& g) {
                         g["seedIds"] = Json::array({3});
                         g["createdAt"] = galleryMs(QDate(2026, 1, 9));
                         g["deadline"] = galleryMs(QDate(2026, 6, 30), QTime(0, 0));
                     }),
            goalJson("g5", "整理房间",
                     [](Json& g) {
                         g["seedIds"] = Json::array({2});
                         g["createdAt"] = galleryMs(QDate(2026, 3, 2));
                         g["deadline"] = galleryMs(QDate(2026, 3, 12), QTime(0, 0));
                     }),
        });
        // Custom seeds are stored by user and then by seed id. The id "c1" must match the one in
        // g1's customSeedIds and the one preselected in the custom selector further down.
        service().setState(QStringLiteral("custom_seeds"), Json{{"u1", Json{{"c1", Json{{"seedId", "c1"},
                                                                                        {"positiveName", "坚持"},
                                                                                        {"negativeName", "放弃"},
                                                                                        {"createdAt", nullptr}}}}}});
    }
    // The Chinese locale matches the Chinese goal names. It has to be set before the page or a
    // dialog is created over the window if their first texts are to use it.
    QWidget* host(AppThemePreset preset, QSize size) {
        QWidget* w = window(preset, size);
        w->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        return w;
    }
    // Waits for the views to settle, grabs the window and lays the open dialogs over it. It
    // returns an image, so it can only use EXPECT checks: the fatal ASSERT macros need a function
    // returning void.
    QImage shoot(const QString& name) {
        EXPECT_TRUE(viewsSettled());
        const QImage shot = window_->widget.window()->grab().toImage();
        QImage composed = shot;
        // The dialog routes are windows of their own: paint them over the page.
        QPainter painter(&composed);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* route = qobject_cast<AppDialogRoute*>(top); route && route->isVisible()) {
                // Every visible route is drawn from the top left corner, whatever its place on the
                // screen.
                painter.drawImage(QPoint(0, 0), route->grab().toImage());
            }
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(composed.save(galleryFolder() + QStringLiteral("/goals-") + name + QStringLiteral(".png")));
        return composed;
    }
};

// Each preset gives seven pictures: the page in two widths, the detail, the add form twice and the
// two seed selectors. With three presets that makes 21 files.
TEST_F(GoalsGalleryTest, RendersTheGoalViews) {
    // With an empty folder the path built in shoot would begin at the file system root, so the
    // test stops here.
    ASSERT_FALSE(galleryFolder().isEmpty());
    seedGallery();
    // g1 refers to the custom seed c1, so the seeds have to be loaded before the first picture or
    // it would depend on timing.
    ASSERT_TRUE(spinUntil([&] { return seeds()->state().seeds.size() == 1 && !seeds()->state().isLoading; }));
    const GoalClock clock = [] { return kGalleryNow; };
    for (const auto& [preset, suffix] :
         {std::pair{AppThemePreset::classicLight, "light"}, std::pair{AppThemePreset::liquidGlassDark, "glass-dark"},
          std::pair{AppThemePreset::classicDark, "dark"}}) {
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        // The two parts of the name join with the suffix, for example
        // "goals-page-one-column-light.png".
        for (const auto& [size, columns] :
             {std::pair{QSize(520, 900), "one-column"}, std::pair{QSize(1400, 900), "two-columns"}}) {
            QWidget* w = host(preset, size);
            auto* page = new GoalsPage(container(), nullptr, clock);
            auto* layout = new QVBoxLayout(w);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new AppThemeBackdrop(page));
            ASSERT_TRUE(goalsLoaded());
            // Loaded state is not enough for a picture, because the list builds its cards later.
            // g5 is the last goal seeded, so its card is the one waited for.
            ASSERT_TRUE(
                spinUntil([&] { return page->findChild<GoalCard*>(QStringLiteral("goal-card-g5")) != nullptr; }));
            shoot(QStringLiteral("page-") + QLatin1String(columns) + tail);
        }
        // This window holds no page. It replaces the one with the two-column page and serves only
        // as anchor and background for the dialogs.
        QWidget* w = host(preset, {900, 900});
        // The builder lambdas capture by value, so they take a pointer to the container and share
        // it.
        ProviderContainer* app = &container();
        const Goal goal = goals()->state().goals.first();
        auto detail = showAppAnchoredDialog(w, [=] { return new GoalDetailDialog(*app, goal, w, clock); });
        auto* shownDetail = topDialog<GoalDetailDialog>();
        ASSERT_NE(shownDetail, nullptr);
        shoot(QStringLiteral("detail") + tail);
        // Each dialog has to be gone before the next one opens, since topDialog looks at the shown
        // route and shoot paints every visible one.
        dismissAppDialog(shownDetail);
        ASSERT_TRUE(dialogGone(shownDetail));

        auto adding = showAppAnchoredDialog(w, [=] { return new AddGoalDialog(*app, w); });
        auto* add = topDialog<AddGoalDialog>();
        ASSERT_NE(add, nullptr);
        shoot(QStringLiteral("add") + tail);
        add->setSelectedSeedIds({1, 3});
        // Counted from today's real date, because this dialog is not given the gallery clock.
        add->setSelectedDeadline(QDate::currentDate().addDays(7));
        // Seeds and a deadline are set but the name is still empty, so the form stays open and the
        // next picture shows it after a refused submit. Cancel then closes it.
        QTest::mouseClick(add->submitButton(), Qt::LeftButton);
        shoot(QStringLiteral("add-missing") + tail);
        QTest::mouseClick(add->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(dialogGone(add));

        // Seeds 1 and 5 start selected. The two flags ask for the positive names and do not allow
        // an empty selection.
        auto picking = PredefinedSeedSelectorDialog::pick(w, {1, 5}, false, false);
        auto* predefined = topDialog<PredefinedSeedSelectorDialog>();
        ASSERT_NE(predefined, nullptr);
        shoot(QStringLiteral("predefined-seeds") + tail);
        dismissAppDialog(predefined);
        ASSERT_TRUE(dialogGone(predefined));
        auto custom = CustomSeedSelectorDialog::pick(w, container(), {QStringLiteral("c1")}, false);
        auto* customSeeds = topDialog<CustomSeedSelectorDialog>();
        ASSERT_NE(customSeeds, nullptr);
        shoot(QStringLiteral("custom-seeds") + tail);
        dismissAppDialog(customSeeds);
        ASSERT_TRUE(dialogGone(customSeeds));
    }
}

}  // namespace
}  // namespace verdane::test
