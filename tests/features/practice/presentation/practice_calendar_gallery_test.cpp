// Renders the calendar pages to <build>/gallery/calendar-*.png for a reviewer,
// in light, dark and liquid glass, narrow and wide.
#include "features/practice/application/practice_calendar_editor_controller.h"
#include "features/practice/application/practice_calendar_missed_controller.h"
#include "features/practice/application/practice_calendar_statistics_controller.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/presentation/pages/calendar_content_editor.h"
#include "features/practice/presentation/pages/calendar_missed_page.h"
#include "features/practice/presentation/pages/calendar_statistics_page.h"
#include "features/practice/presentation/pages/practice_calendar_editor.h"
#include "features/practice/presentation/widgets/practice_heatmap.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"
#include "tests/support/gallery.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The second value goes into the picture's file name, so it has to stay unique within the table or
// pictures overwrite one another. Three presets by two sizes make six pictures for each
// renderAll().
const std::pair<AppThemePreset, const char*> calendarPresets[] = {{AppThemePreset::classicLight, "light"},
                                                                   {AppThemePreset::classicDark, "dark"},
                                                                   {AppThemePreset::liquidGlassLight, "glass"}};
const std::pair<QSize, const char*> calendarSizes[] = {{QSize(420, 860), "narrow"}, {QSize(1180, 860), "wide"}};

// Stands in for the content editor's save action and finishes at once, so rendering that editor
// changes nothing on the service.
QCoro::Task<> calendarGalleryNoSave() { co_return; }

class CalendarGalleryTest : public PracticeCalendarTest {
protected:
    // Makes one picture. An empty ready means there is nothing to wait for beyond the views
    // settling. A failed ASSERT leaves only this function, so renderAll() still goes on to its
    // remaining pictures.
    void render(AppThemePreset preset, QSize size, const QString& name, const std::function<QWidget*()>& build,
                const std::function<bool(QWidget*)>& ready = {}) {
        // The window comes before build(), so that the view is created for a window that already
        // has its theme and size.
        window(preset, size);
        // Without animation lengths, as the app's window publishes them: a
        // picture never catches a view easing to its look.
        publishApp(window_.get());
        QWidget* view = place(build());
        ASSERT_TRUE(spinUntil([&] { return !ready || ready(view); }, 8000)) << name.toStdString();
        // Only an EXPECT, so a view that does not settle fails the test but its picture is still
        // written and can be looked at.
        EXPECT_TRUE(viewsSettled());
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/calendar-") + name +
                                                   QStringLiteral(".png")));
    }
    // Each preset and size, named "<name>-<preset>-<size>".
    void renderAll(const QString& name, const std::function<QWidget*()>& build,
                   const std::function<bool(QWidget*)>& ready = {}) {
        // build runs once per picture, six times in all, and has to return a new widget each time.
        // The name "page-plans" first gives "page-plans-light-narrow", which render() stores as
        // calendar-page-plans-light-narrow.png.
        for (const auto& [preset, presetName] : calendarPresets) {
            for (const auto& [size, sizeName] : calendarSizes) {
                render(preset, size, name + u'-' + QString::fromLatin1(presetName) + u'-' + QString::fromLatin1(sizeName),
                       build, ready);
            }
        }
    }
    // A week of two plans from a Monday, saved on the service a week ago.
    void serveWeek() {
        // Replaces the default order of ten seeds with two items of its own and gives their ids
        // readable names. A plain list becomes a JSON array here, while a list of pairs becomes an
        // object.
        Json custom = calendarPlan("p2", "晨读经典", "CUSTOM");
        custom["itemOrder"] = {"iv1", "iv2"};
        custom["itemNames"] = {{"iv1", "大学"}, {"iv2", "中庸"}};
        // Minutes count from midnight: 480 is 08:00, 660 is 11:00 and 1200 is 20:00. Plan p1 gets
        // five slots a week from t1 and four from t3, p2 gets five from t2. The completed p3 is
        // listed among the plans but has no part in the definition. One configuration is archived
        // and one is not, so both kinds are there to draw.
        serveCalendar({{"enabled", true},
                       {"definedAt", now - 7 * 86'400'000LL},
                       {"plans", {calendarPlan("p1", "十大好种子"), custom, calendarPlan("p3", "旧计划", "CUSTOM", "COMPLETED")}},
                       {"definition",
                        {{"earlyMinutes", 15},
                         {"lastWindowMinutes", 60},
                         {"plans",
                          {{{"planId", "p1"}, {"repeat", true}, {"missPolicy", "KEEP"}, {"groupId", nullptr}},
                           {{"planId", "p2"}, {"repeat", true}, {"missPolicy", "PLAN"}, {"groupId", nullptr}}}},
                         {"times",
                          {{{"id", "t1"}, {"minute", 480}, {"weekdays", {1, 2, 3, 4, 5}}, {"planId", "p1"}},
                           {{"id", "t2"}, {"minute", 660}, {"weekdays", {1, 2, 3, 4, 5}}, {"planId", "p2"}},
                           {{"id", "t3"}, {"minute", 1200}, {"weekdays", {1, 3, 5, 6}}, {"planId", "p1"}}}}}}},
                      Json{{"configurations",
                            {{"c1", {{"configurationId", "c1"}, {"name", "晨读经典"}, {"currentVersionId", "v1"},
                                     {"version", 1}, {"archived", false}}},
                             {"c2", {{"configurationId", "c2"}, {"name", "旧诗词"}, {"currentVersionId", "v2"},
                                     {"version", 1}, {"archived", true}}}}}});
    }
};

TEST_F(CalendarGalleryTest, RendersTheCalendarPageAndItsSections) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    serveWeek();
    // The cast holds because every build function used with it in this test returns a
    // PracticeCalendarPage.
    const auto loaded = [](QWidget* view) {
        return static_cast<PracticeCalendarPage*>(view)->controller().state().calendar.has_value();
    };
    renderAll(QStringLiteral("page-plans"), [&] { return new PracticeCalendarPage(container()); }, loaded);
    // The section is chosen before the calendar has loaded; the picture still waits for loaded.
    renderAll(
        QStringLiteral("page-schedule"),
        [&] {
            auto* page = new PracticeCalendarPage(container());
            page->selectSection(1);
            return page;
        },
        loaded);
    // Replaces the week with a calendar that has no plans and no definition, which is the state in
    // which the schedule section shows its introduction.
    serveCalendar();
    render(AppThemePreset::classicLight, {420, 860}, QStringLiteral("page-introduction"), [&] {
        auto* page = new PracticeCalendarPage(container());
        page->selectSection(1);
        return page;
    }, loaded);
    // loaded can still become true without a calendar on the service: the state then holds a
    // calendar whose available() is false, not an empty optional.
    servePractice(Json::object());
    render(AppThemePreset::classicLight, {420, 860}, QStringLiteral("page-unavailable"),
           [&] { return new PracticeCalendarPage(container()); }, loaded);
}

TEST_F(CalendarGalleryTest, RendersTheEditorSectionsAndTheOtherPages) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    serveWeek();
    // Read once, after serveWeek() has filled the service, and then handed to each editor and
    // missed page below.
    const PracticeCalendar calendar = *await(container().read(practiceRepositoryProvider)->calendar());
    for (int section = 0; section < 3; ++section) {
        renderAll(QStringLiteral("editor-%1").arg(section), [&, section] {
            auto* editor = new PracticeCalendarEditor(container(), calendar);
            editor->controller().selectSection(section);
            if (section == 1) {
                // Changes p1 from the served KEEP to GROUP in this editor's working copy only.
                // Nothing is saved, so the next editor starts from KEEP again.
                editor->controller().change([](CalendarWorkingCopy& copy) {
                    copy.plans = changeCalendarMissPolicy(copy.plans, QStringLiteral("p1"), QStringLiteral("GROUP"));
                });
            }
            return editor;
        });
    }
    renderAll(QStringLiteral("content-editor"), [&] {
        std::vector<CalendarContentItem> items;
        for (int i = 1; i <= 6; ++i) {
            items.push_back({QString::number(i), QStringLiteral("第 %1 项").arg(i)});
        }
        auto* editor = new CalendarContentEditor(QStringLiteral("十大好种子"), items,
                                                 [](QString, QStringList) { return calendarGalleryNoSave(); });
        editor->arrange(PracticeContentOrder::fixedStep);
        return editor;
    });
    renderAll(QStringLiteral("missed"), [&] { return new PracticeCalendarMissedPage(container(), calendar); },
              [](QWidget* view) {
                  // Not loading is not enough, as that could also describe a page that has yet to
                  // begin; the page number must have moved past 1 as well.
                  const auto& state = static_cast<PracticeCalendarMissedPage*>(view)->controller().state();
                  return !state.loading && state.page > 1;
              });
    renderAll(QStringLiteral("statistics"), [&] { return new PracticeCalendarStatisticsPage(container()); },
              [](QWidget* view) {
                  return static_cast<PracticeCalendarStatisticsPage*>(view)->controller().state().snapshot.has_value();
              });
    // Unequal counts, with 4 March left out between filled days, put different strengths and a gap
    // into one picture.
    QMap<QString, qint64> counts{{"2026-03-02", 1}, {"2026-03-03", 2}, {"2026-03-05", 4}};
    renderAll(QStringLiteral("heatmap"), [&] {
        // March 2026 at UTC+8: it begins on a Sunday.
        const qint64 march = 1772380800000 - 86'400'000;
        // 1772380800000 ms is the midnight that begins 2 March at UTC+8; taking off one day of
        // 86,400,000 ms gives the start of 1 March. Adding 31 days gives the midnight after 31
        // March.
        return new PracticeHeatmap(counts, march, march + 31 * 86'400'000LL, false);
    });
}

}  // namespace
}  // namespace verdane::test
