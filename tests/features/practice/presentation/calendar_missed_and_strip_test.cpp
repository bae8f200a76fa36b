/*
 * Follows missed and recorded slots from the service's pages to the lists that show them. The
 * paging controller is tested alone, then the strip that asks for more through a callback as it is
 * scrolled, then the home's compact list, where strip and paging work together, and last the
 * headings of the full list. Scripted answers for one path are used up in the order they were
 * added, so an answer limited to one use gives way to the one after it.
 */
#include "features/practice/application/practice_calendar_missed_controller.h"
#include "features/practice/presentation/pages/calendar_missed_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/widgets/calendar_compact_schedule_list.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"
#include "features/practice/presentation/widgets/calendar_schedule_strip.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace verdane::test {
namespace {

using CalendarMissedAndStripTest = PracticeCalendarTest;

// Times are in milliseconds: the slot opens 900,000 (15 minutes) before `at` and closes 3,600,000
// (one hour) after it.
Json missedSlot(const std::string& id, qint64 at) {
    return Json{{"slotId", id},   {"planId", "p1"},   {"occurrenceId", "o-" + id}, {"allocationId", "a"},
                {"status", "MISSED"}, {"scheduledAt", at}, {"opensAt", at - 900'000}, {"closesAt", at + 3'600'000}};
}

// Keeps the order of the visible slots, so the comparisons check the order as well as the ids.
std::vector<std::string> missedIds(const PracticeCalendarMissedState& state) {
    std::vector<std::string> ids;
    for (const CalendarSlot& slot : state.visible()) {
        ids.push_back(slot.id().toStdString());
    }
    return ids;
}

TEST_F(CalendarMissedAndStripTest, MissedPagesKeepTheFirstOfEachSlotAndStopWithoutLast) {
    serveCalendar({{"enabled", true}, {"plans", {calendarPlan("p1", "A")}}});
    const QString path = QStringLiteral("/api/practice/calendar/missed");
    // s1 comes twice within this page, and s2 comes again on page 2, so both kinds of repeat are
    // covered. The repeats carry another time but the same id.
    service().script({.path = path + QStringLiteral("?page=1&size=50"), .envelope = Envelope{.data = Json{
        {"content", {missedSlot("s1", now - 9'000'000), missedSlot("s2", now - 8'000'000), missedSlot("s1", now)}},
        {"last", false}}}});
    // Added before the lasting answer for the same page, so the first request for page 2 fails and
    // the next one succeeds.
    service().script({.path = path + QStringLiteral("?page=2&size=50"), .times = 1, .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy"}});
    service().script({.path = path + QStringLiteral("?page=2&size=50"),
                      .envelope = Envelope{.data = Json{{"content", {missedSlot("s2", now), missedSlot("s3", now)}}}}});
    PracticeCalendarMissedController controller(container());
    // This load asks for page 1; the calls without an argument go on from where the state stands.
    await(controller.load(true));
    EXPECT_EQ(missedIds(controller.state()), (std::vector<std::string>{"s1", "s2"}));
    EXPECT_TRUE(controller.state().hasMore);
    await(controller.load());
    EXPECT_TRUE(controller.state().failed);
    // The state stands on the failed page, so the next load repeats page 2 instead of skipping to
    // page 3.
    EXPECT_EQ(controller.state().page, 2);
    await(controller.load());
    EXPECT_EQ(missedIds(controller.state()), (std::vector<std::string>{"s1", "s2", "s3"}));
    EXPECT_FALSE(controller.state().hasMore) << "an answer without last ends the paging";
    // Page 1, the failed page 2 and its repeat.
    EXPECT_EQ(service().requests("GET", path).size(), 3);
}

TEST_F(CalendarMissedAndStripTest, TheStripAsksForMoreNearItsEndOnlyWhenIdle) {
    window(AppThemePreset::classicLight, {480, 300});
    std::vector<CalendarSlot> slots;
    for (int i = 0; i < 20; ++i) {
        slots.emplace_back(missedSlot("s" + std::to_string(i), now - 100'000'000 + i));
    }
    int asked = 0;
    // Places a strip in the given state. Without `more` the callback stays unset, which is how the
    // strip learns that the paging has ended.
    const auto strip = [&](bool loading, bool failed, bool more) {
        CalendarScheduleStrip::Params params;
        params.title = QStringLiteral("Missed");
        params.slots = slots;
        params.now = now;
        params.missed = true;
        params.headingAbove = false;
        params.loading = loading;
        params.failed = failed;
        if (more) {
            params.loadMore = [&asked] { ++asked; };
        }
        auto* view = place(new CalendarScheduleStrip(std::move(params), column_), 0);
        viewsSettled();
        return view;
    };
    CalendarScheduleStrip* idle = strip(false, false, true);
    // The plus sign says that the count covers just the slots loaded so far.
    EXPECT_EQ(idle->sideCount(), QStringLiteral("20+"));
    QScrollBar* bar = idle->list()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 250);
    // 300 pixels from the end is too far to ask and 200 is near enough, so the limit lies between
    // the two.
    bar->setValue(bar->maximum() - 300);
    EXPECT_EQ(asked, 0);
    bar->setValue(bar->maximum() - 200);
    EXPECT_EQ(asked, 1);
    CalendarScheduleStrip* loading = strip(true, false, true);
    // At the very end a strip that is loading or has failed must stay silent, so the counter keeps
    // the 1 from the idle strip.
    loading->list()->horizontalScrollBar()->setValue(loading->list()->horizontalScrollBar()->maximum());
    CalendarScheduleStrip* failed = strip(false, true, true);
    failed->list()->horizontalScrollBar()->setValue(failed->list()->horizontalScrollBar()->maximum());
    EXPECT_EQ(asked, 1);
    CalendarScheduleStrip* done = strip(false, false, false);
    EXPECT_EQ(done->sideCount(), QStringLiteral("20"));
    EXPECT_EQ(done->model()->rowCount(), 20) << "no trailing entry without more to load";
}

TEST_F(CalendarMissedAndStripTest, TheHomesCompactListPagesThroughTheServicesMissedSlots) {
    serveCalendar({{"enabled", true}, {"plans", {calendarPlan("p1", "A")}}});
    const QString path = QStringLiteral("/api/practice/calendar/missed");
    const QString second = path + QStringLiteral("?page=2&size=50");
    const auto assigned = [](const std::string& id, qint64 at) {
        Json slot = missedSlot(id, at);
        slot["taskId"] = "1";
        return slot;
    };
    service().script({.path = path + QStringLiteral("?page=1&size=50"), .envelope = Envelope{.data = Json{
        {"content", {assigned("s1", now - 90'000'000), assigned("s2", now - 80'000'000)}}, {"last", false}}}});
    // The order of these two scripts matters: the single failure has to come first for the retry
    // below to succeed.
    service().script({.path = second, .times = 1, .status = 503, .envelope = Envelope{.code = 503, .message = "busy"}});
    service().script({.path = second, .envelope = Envelope{.data = Json{
        {"content", {assigned("s3", now - 200'000'000)}}, {"last", true}}}});
    place(new PracticeHomeSliver(container(), PracticeType::standard, false, true, practicePageOpeners(container())));
    CalendarCompactScheduleList* home = nullptr;
    const auto missedShown = [&](size_t count) {
        // The list is looked up again on every pass, as a rebuild may replace it. `home` is set as
        // a side effect, so the lines below may use it once this has returned true.
        return spinUntil([&] {
            home = window_->findChild<CalendarCompactScheduleList*>();
            return home && home->list() && home->list()->sets().missed.size() == count;
        });
    };
    // The missed strip is the list's first.
    const auto strip = [&] { return home->list()->findChild<CalendarScheduleStrip*>(); };
    ASSERT_TRUE(missedShown(2));
    // The compact list pages in place and has no button that leads to all missed items.
    EXPECT_EQ(window_->findChild<QWidget*>(QStringLiteral("calendar-open-missed")), nullptr);
    EXPECT_EQ(strip()->sideCount(), QStringLiteral("2+"));

    // Asked twice by the same build: one more page, not two.
    QPointer<CalendarScheduleStrip> first = strip();
    first->checkLoadMore();
    first->checkLoadMore();
    EXPECT_EQ(home->missedPages(), 2);
    // Each page has its own provider, keyed by its number; this waits until page 2 has met the
    // scripted failure.
    ASSERT_TRUE(spinUntil([&] { return container().read(practiceCalendarMissedProvider(2))->state().hasError(); }));
    viewsSettled();
    // The failure of page 2 leaves the slots of page 1 on show.
    EXPECT_EQ(home->list()->sets().missed.size(), 2u);
    strip()->checkLoadMore();  // a failed page is retried only from its entry
    EXPECT_EQ(home->missedPages(), 2);

    QListView* row = strip()->list();
    // While there is more to load, the model has one row after the slots. After a failure a click
    // on that row is the retry.
    const QModelIndex trailing = row->model()->index(row->model()->rowCount() - 1, 0);
    QTest::mouseClick(row->viewport(), Qt::LeftButton, {}, row->visualRect(trailing).center());
    ASSERT_TRUE(missedShown(3));
    const std::vector<CalendarSlot>& missed = home->list()->sets().missed;
    // Searched by id rather than by position, since s3 is older than the slots of page 1 and need
    // not stand last.
    EXPECT_TRUE(std::any_of(missed.begin(), missed.end(), [](const CalendarSlot& slot) { return slot.id() == "s3"; }));
    strip()->checkLoadMore();
    EXPECT_EQ(home->missedPages(), 2) << "the last page ends the paging";
    // One request for page 1 and two for page 2: neither the doubled check nor the one after the
    // last page reached the service.
    EXPECT_EQ(service().requests("GET", path).size(), 3);
}

TEST_F(CalendarMissedAndStripTest, TheFullListLeadsToAllMissedItemsFromBesideTheMissedHeading) {
    bool opened = false;
    CalendarScheduleList::Params params;
    // The calendar is built directly from JSON, so the list shows its slots without a calendar
    // served first. The slot lies 25 hours back, well past the end of its window.
    params.calendar = PracticeCalendar(Json{{"enabled", true},
                                            {"version", 1},
                                            {"plans", {calendarPlan("p1", "A")}},
                                            {"schedule", {missedSlot("m1", now - 90'000'000)}}});
    params.now = now;
    params.openMissed = [&opened] { opened = true; };
    auto* list = place(new CalendarScheduleList(container(), std::move(params)), 0);
    viewsSettled();
    ASSERT_EQ(list->sets().missed.size(), 1U);
    auto* all = list->findChild<QPushButton*>(QStringLiteral("calendar-open-missed"));
    ASSERT_NE(all, nullptr);
    EXPECT_FALSE(all->icon().isNull()) << "a text button under its small history mark";
    EXPECT_EQ(all->iconSize(), QSize(18, 18));
    all->click();
    EXPECT_TRUE(opened);
}

TEST_F(CalendarMissedAndStripTest, TheRecordedListOpensFromAnywhereOnItsHeading) {
    // Two hours back, so the window closed an hour ago; the status set next makes it a recorded
    // slot instead of a missed one.
    Json recorded = missedSlot("r1", now - 7'200'000);
    recorded["status"] = "COMPLETED";
    recorded["itemName"] = "呼吸";
    CalendarScheduleList::Params params;
    params.calendar = PracticeCalendar(
        Json{{"enabled", true}, {"version", 1}, {"plans", {calendarPlan("p1", "A")}}, {"schedule", {recorded}}});
    params.now = now;
    auto* list = place(new CalendarScheduleList(container(), std::move(params)), 0);
    viewsSettled();
    auto* toggle = list->findChild<QPushButton*>(QStringLiteral("calendar-recorded-toggle"));
    auto* rows = list->findChild<QWidget*>(QStringLiteral("calendar-recorded-rows"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(rows, nullptr);
    // Asked relative to the list, so the answer tells of the rows' own collapsed state and does
    // not depend on the window being shown.
    EXPECT_FALSE(rows->isVisibleTo(list)) << "collapsed at first";
    EXPECT_GT(toggle->width(), list->width() / 2) << "the heading spans the card";
    // Taken before the first click, as the arrow's picture is compared with it once the rows are
    // open.
    const QPixmap closed = list->findChild<QLabel*>(QStringLiteral("calendar-recorded-arrow"))->pixmap();
    // This click lands 8 pixels from the right edge and the later one 8 from the left, so both
    // ends of the heading must toggle the rows.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(toggle->width() - 8, toggle->height() / 2));
    EXPECT_TRUE(rows->isVisibleTo(list));
    EXPECT_NE(list->findChild<QLabel*>(QStringLiteral("calendar-recorded-arrow"))->pixmap().toImage(), closed.toImage())
        << "the arrow turns";
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    EXPECT_FALSE(rows->isVisibleTo(list));
}

}  // namespace
}  // namespace verdane::test
