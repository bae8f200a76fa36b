// Renders the practice home, hub, round page, editors, achievements and poster
// to <build>/gallery/practice-home-*.png, in the classic light and dark and
// the liquid-glass light presets.
#include "features/practice/presentation/pages/practice_achievements_page.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "features/practice/presentation/pages/practice_home_page.h"
#include "features/practice/presentation/pages/practice_hub_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/pages/practice_plan_editor.h"
#include "features/practice/presentation/pages/practice_poster_page.h"
#include "features/practice/presentation/pages/seed_cycle_plan_page.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"
#include "tests/support/gallery.h"

#include <QPainter>

namespace verdane::test {
namespace practice_home_gallery_test {
namespace {

// Renders the practice home and the pages reached from it over served plans, entries and
// configurations, and saves them as PNG files. Full pages go through shoot, which makes a window,
// waits, grabs it and takes it down again; dialogs go through shootDialog, which needs a page
// already placed in window_ and draws the open route over that page's grab. The JSON helpers build
// one plan whose steps and times are counted from practiceViewsNow. A test that serves different
// plans midway must also invalidate the plans provider, or later views could show what was read
// before.
constexpr qint64 kHour = 3'600'000;

const std::pair<AppThemePreset, const char*> homeGalleryPresets[] = {{AppThemePreset::classicLight, "light"},
                                                                      {AppThemePreset::classicDark, "dark"},
                                                                      {AppThemePreset::liquidGlassLight, "glass"}};

// Ten steps three hours apart around practiceViewsNow, at (i - 4) * 3 hours: step 1 lies 9 hours
// back, step 3 lies 3 hours back, step 4 is due exactly now and step 10 comes in 18 hours. Steps 1
// and 2 have an entry, so step 3 is past and still without one.
Json homeSteps() {
    Json steps = Json::array();
    for (int i = 1; i <= 10; ++i) {
        // stepId and occurrenceId are the same text, "s1" to "s10", so a step can be found under
        // either.
        Json step{{"stepId", "s" + std::to_string(i)},
                  {"occurrenceId", "s" + std::to_string(i)},
                  {"stepNo", i},
                  {"seedId", i},
                  {"status", "OPEN"},
                  {"scheduledAt", practiceViewsNow + (i - 4) * 3 * kHour}};
        // Names entries "e1" and "e2". The home test serves "e1", so there the first step points
        // to an entry that can be read.
        if (i <= 2) {
            step["completedEntryId"] = "e" + std::to_string(i);
        }
        steps.push_back(step);
    }
    return steps;
}

// A seed cycle in round 1 with two daily times four hours apart. The status is a parameter because
// the hub and the plan editor need the same plan as a draft.
Json homePlan(const char* status = "ACTIVE") {
    return Json{{"planId", "p1"},         {"type", "STANDARD"},         {"status", status},
                {"version", 1},           {"name", "十颗种子 · 第一轮"}, {"createdAt", practiceViewsNow - 30 * kHour},
                {"standardMode", "SEED_CYCLE"}, {"roundNo", 1},          {"autoContinue", true},
                {"steps", homeSteps()},   {"scheduledAt", {practiceViewsNow, practiceViewsNow + 4 * kHour}},
                {"scheduleMode", "DAILY"}};
}

// Takes base by value, so the caller's JSON stays unchanged, and replaces whole top-level keys. A
// second plan made this way must get its own planId, as "p2" does, or it would contradict the key
// it is served under.
Json withKeys(Json base, const Json& extra) {
    base.update(extra);
    return base;
}

// shoot leaves no window behind, while shootDialog keeps the one it finds, so that several dialogs
// can be pictured over one page.
class PracticeHomeGalleryTest : public PracticeViewsTest {
protected:
    // Waits for ready if there is one, then for the view to settle. window_ is empty when this
    // returns normally, so a test that goes on to place a view by itself has to call window first.
    void shoot(AppThemePreset preset, QSize size, const QString& name, const std::function<QWidget*()>& build,
               const std::function<bool(QWidget*)>& ready = {}) {
        window(preset, size);
        QWidget* view = place(build());
        ASSERT_TRUE(spinUntil([&] { return !ready || ready(view); }, 8000)) << name.toStdString();
        EXPECT_TRUE(viewsSettled());
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/practice-home-") + name +
                                                   QStringLiteral(".png")));
        // Takes the page down and lets queued events run before the caller serves other data, so
        // that an old page does not react to the change while the next one is being pictured.
        window_.reset();
        runPendingEvents();
    }
    // Expects the dialog to be opening already, with the task that opened it still waiting. It
    // finds the route by its key, saves the combined picture and then closes the dialog.
    void shootDialog(const QString& key, const QString& name) {
        AppDialogRoute* route = waitForRoute(key);
        ASSERT_NE(route, nullptr);
        viewsSettled();
        // The route is a window of its own over the page: the picture lays it over the page's.
        QImage picture = window_->grab().toImage();
        {
            // The inner braces end the painter before the image is saved; picture should not be
            // written out while a painter is still active on it.
            QPainter painter(&picture);
            // The route's top left corner goes through screen coordinates into those of the page's
            // window, so the dialog lands in the picture where it stands on the screen.
            painter.drawPixmap(window_->mapFromGlobal(route->mapToGlobal(QPoint())), route->grab());
        }
        EXPECT_TRUE(picture.save(galleryFolder() + QStringLiteral("/practice-home-") + name + QStringLiteral(".png")));
        // Closing the route lets the waiting task finish and frees the key: the paste and link
        // dialogs share "practice-import-dialog", and a route left open could be found again in
        // place of the next one.
        route->reject();
        viewsSettled();
    }
};

// Goes from one running plan to two and then to none. The first state is pictured in each preset,
// the conflict and the empty home only in classic light.
TEST_F(PracticeHomeGalleryTest, RendersTheHome) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    // Entry "e1" belongs to plan "p1" and is the one step 1 names as its completion, so plan and
    // journal tell the same story.
    servePractice(Json{{"plans", {{"p1", homePlan()}}},
                       {"entries",
                        {{"e1", {{"entryId", "e1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"planId", "p1"},
                                 {"createdAt", practiceViewsNow - 2 * kHour}, {"plannedSeedId", 2}, {"version", 1},
                                 {"note", "早上状态很好"}, {"actions", Json::array()}, {"commitments", Json::array()}}}}}});
    for (const auto& [preset, suffix] : homeGalleryPresets) {
        const QString s = QString::fromLatin1(suffix);
        shoot(preset, {900, 1100}, QStringLiteral("page-") + s,
              [this] { return new PracticeHomePage(container(), PracticeType::standard); },
              [](QWidget* view) {
                  // The journal too: its entries may be read after the plan.
                  auto* page = static_cast<PracticeHomePage*>(view);
                  // The count equals the number of entries served above. Serving a second one
                  // without changing this 1 would let the wait run out.
                  return page->sliver()->shown().activePlan.has_value() && page->model()->itemCount() == 1;
              });
        shoot(
            preset, {720, 260}, QStringLiteral("compact-") + s,
            [this] {
                return new PracticeHomeSliver(container(), PracticeType::standard, false, true,
                                              practicePageOpeners(container()));
            },
            [](QWidget* view) { return static_cast<PracticeHomeSliver*>(view)->shown().activePlan.has_value(); });
    }
    // "p2" keeps the status ACTIVE from homePlan, so two plans of different types run at the same
    // time. The standard home has to report a conflict although only one of them is of its own
    // type.
    servePractice(Json{{"plans", {{"p1", homePlan()}, {"p2", withKeys(homePlan(), Json{{"planId", "p2"}, {"type", "CUSTOM"}})}}}});
    // Drops the plans read for the earlier pictures. Without this the new sliver could be given
    // "p1" alone, and the wait for conflict would fail.
    container().invalidate(practiceRemotePlansProvider);
    shoot(
        AppThemePreset::classicLight, {900, 700}, QStringLiteral("conflict"),
        [this] {
            return new PracticeHomeSliver(container(), PracticeType::standard, true, false,
                                          practicePageOpeners(container()));
        },
        [](QWidget* view) { return static_cast<PracticeHomeSliver*>(view)->shown().conflict; });
    servePractice(Json::object());
    container().invalidate(practiceRemotePlansProvider);
    // There is no plan to wait for here, so readiness is plansSettled: it tells an empty answer
    // from one that has not come yet.
    shoot(
        AppThemePreset::classicLight, {900, 600}, QStringLiteral("empty"),
        [this] {
            return new PracticeHomeSliver(container(), PracticeType::standard, true, false,
                                          practicePageOpeners(container()));
        },
        [](QWidget* view) { return static_cast<PracticeHomeSliver*>(view)->shown().plansSettled; });
}

// Pictures the pages in each preset first, then the dialogs over a hub in classic light. The pages
// are pictured as soon as they settle, without a predicate of their own.
TEST_F(PracticeHomeGalleryTest, RendersTheHubRoundAndEditors) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    // One running plan and one draft, one current configuration and one archived, so the hub has a
    // row of each kind to show.
    servePractice(Json{{"plans", {{"p1", homePlan()}, {"d1", withKeys(homePlan("DRAFT"), Json{{"planId", "d1"}, {"name", "草稿计划"}})}}},
                       {"configurations",
                        {{"c1", {{"configurationId", "c1"}, {"name", "晨间练习"}, {"version", 1}, {"currentVersionNo", 2},
                                 {"archived", false}}},
                         {"c2", {{"configurationId", "c2"}, {"name", "旧内容"}, {"version", 1}, {"currentVersionNo", 1},
                                 {"archived", true}}}}}});
    for (const auto& [preset, suffix] : homeGalleryPresets) {
        const QString s = QString::fromLatin1(suffix);
        shoot(preset, {900, 1300}, QStringLiteral("hub-standard-") + s,
              [this] { return new PracticeHubPage(container(), PracticeType::standard); });
        shoot(preset, {900, 1300}, QStringLiteral("hub-custom-") + s,
              [this] { return new PracticeHubPage(container(), PracticeType::custom); });
        // Round page and plan editor get their plan as an argument, so they show homePlan itself
        // and not a plan looked up in the served data.
        shoot(preset, {860, 1500}, QStringLiteral("round-") + s,
              [this] { return new SeedCyclePlanPage(container(), PracticePlan(homePlan())); });
        shoot(preset, {760, 900}, QStringLiteral("plan-editor-") + s, [this] {
            return new PracticePlanEditor(container(), PracticeType::standard, PracticePlan(homePlan("DRAFT")));
        });
        const Json document{{"name", "晨间练习"},
                            {"description", "每天早上的三件事"},
                            {"items", {{{"key", "k1"}, {"name", "呼吸"}, {"summary", "慢慢呼吸"}, {"markdown", "# 呼吸\n慢慢来"}},
                                       {{"key", "k2"}, {"name", "感恩"}, {"summary", "写下三件事"}, {"markdown", "记下"}}}}};
        // The document is captured by value, so the function owns what it reads and does not
        // depend on the loop's local.
        shoot(preset, {820, 900}, QStringLiteral("configuration-editor-") + s, [this, document] {
            return new PracticeConfigurationEditor(container(),
                                                   PracticeConfiguration::fromJson({{"configurationId", "c1"}, {"version", 1}}),
                                                   PracticeConfigurationVersion::fromJson(document), false);
        });
        shoot(preset, {820, 900}, QStringLiteral("item-editor-") + s, [] {
            return new PracticeItemEditor(PracticeConfigurationItem::fromJson(
                                              {{"key", "k1"}, {"name", "呼吸"}, {"summary", "慢慢呼吸"}, {"markdown", "# 呼吸\n慢慢来"}}),
                                          "item-x");
        });
    }
    // The loop's last shoot took its window down, so the dialogs need a new one. It stays up
    // through the next three pictures.
    window(AppThemePreset::classicLight, {900, 1000});
    auto* hub = place(new PracticeHubPage(container(), PracticeType::custom));
    viewsSettled();
    // The task is kept and not awaited: the dialog ends only when shootDialog rejects it, so
    // waiting here would never get that far. The import dialogs below work the same way.
    auto acting = hub->planActions(PracticePlan(homePlan("DRAFT")));
    shootDialog(QStringLiteral("practice-plan-actions"), QStringLiteral("hub-plan-dialog"));
    auto importing = askPracticeImportText(hub, QStringLiteral("json"));
    shootDialog(QStringLiteral("practice-import-dialog"), QStringLiteral("import-dialog"));
    auto linking = askPracticeImportText(hub, QStringLiteral("url"));
    shootDialog(QStringLiteral("practice-import-dialog"), QStringLiteral("import-url-dialog"));
    // Makes a new window for the narrow layout. hub was placed in the previous one, so from here
    // on only narrow is used.
    window(AppThemePreset::classicLight, {700, 800});
    auto* narrow = place(new PracticeHubPage(container(), PracticeType::custom));
    viewsSettled();
    auto pasting = askPracticeImportText(narrow, QStringLiteral("json"));
    shootDialog(QStringLiteral("practice-import-dialog"), QStringLiteral("import-dialog-narrow"));
}

// The achievements page reads its own snapshot from the service, while the poster is given its
// numbers directly; the values below appear only on the poster.
TEST_F(PracticeHomeGalleryTest, RendersTheAchievementsAndPoster) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    servePractice(Json{{"plans", {{"p1", homePlan()}}}});
    PracticeAchievements achievements;
    achievements.recorded = 12;
    achievements.onTime = 9;
    achievements.bestOnTimeStreak = 5;
    achievements.pendingSync = 1;
    for (const auto& [preset, suffix] : homeGalleryPresets) {
        const QString s = QString::fromLatin1(suffix);
        // Waits for the snapshot, so the page is pictured with its figures and not while they are
        // being read.
        shoot(preset, {900, 1200}, QStringLiteral("achievements-") + s,
              [this] { return new PracticeAchievementsPage(container(), PracticeType::standard, std::nullopt); },
              [](QWidget* view) { return static_cast<PracticeAchievementsPage*>(view)->snapshot().has_value(); });
        // The range runs from 27 days before practiceViewsNow to 1 day after it, 28 days in all.
        shoot(preset, {1100, 1100}, QStringLiteral("poster-") + s, [this, achievements] {
            return new PracticePosterPage(container(), {.planName = "十颗种子 · 第一轮",
                                                        .invitationUrl = "https://verdane.app/?invitationCode=AB12C3",
                                                        .displayName = "小林",
                                                        .periodLabel = "本月",
                                                        .isCurrentOwner = [] { return true; },
                                                        .achievements = achievements,
                                                        .rangeStart = practiceViewsNow - 27 * 24 * kHour,
                                                        .rangeEnd = practiceViewsNow + 24 * kHour,
                                                        .showStreak = true});
        });
    }
    // Placed by hand and not through shoot, which would destroy the page before posterImage could
    // be asked for.
    window(AppThemePreset::classicLight, {1100, 1100});
    auto* poster = place(new PracticePosterPage(container(), {.planName = "十颗种子 · 第一轮",
                                                              .invitationUrl = "https://verdane.app/?invitationCode=AB12C3",
                                                              .displayName = "小林",
                                                              .periodLabel = "本月",
                                                              .isCurrentOwner = [] { return true; },
                                                              .achievements = achievements,
                                                              .rangeStart = practiceViewsNow - 27 * 24 * kHour,
                                                              .rangeEnd = practiceViewsNow + 24 * kHour,
                                                              .showStreak = true}));
    viewsSettled();
    // The poster draws its own image, independent of the page around it: 1080 pixels wide although
    // the window is 1100.
    const QImage png = poster->posterImage();
    EXPECT_EQ(png.width(), 1080);
    EXPECT_TRUE(png.save(galleryFolder() + QStringLiteral("/practice-home-poster-png.png")));
}

}  // namespace
}  // namespace practice_home_gallery_test
}  // namespace verdane::test
