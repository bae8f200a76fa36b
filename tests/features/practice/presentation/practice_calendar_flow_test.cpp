// From an empty calendar to a recorded slot, through the pages a user uses.
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/presentation/pages/calendar_content_editor.h"
#include "features/practice/presentation/pages/practice_calendar_editor.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"
#include "features/practice/presentation/widgets/practice_action_card_body.h"
#include "features/practice/presentation/widgets/practice_commitment_card_body.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

namespace verdane::test {
namespace {

using CalendarFlowTest = PracticeCalendarTest;

// One page object lives through the whole test, and each stage starts from what the one before
// left on the service. The waits between stages matter: every step runs as a coroutine, so reading
// state straight after a click would see the old calendar.
TEST_F(CalendarFlowTest, TenSeedsAWeekAndTheCurrentSlotRecorded) {
    serveCalendar();
    PracticeCalendarPage* page = openCalendarPage();

    // The ten good seeds, in their given order.
    QTest::mouseClick(shown<CalendarNavigationTile>(page, QStringLiteral("calendar-add-seeds"))->card(), Qt::LeftButton);
    // The editor opens in the window and not at once, so the search starts from the window and
    // repeats until it is there.
    spinUntil([&] { return page->window()->findChild<CalendarContentEditor*>() != nullptr; });
    viewsSettled();
    auto* order = page->window()->findChild<CalendarContentEditor*>();
    ASSERT_EQ(order->items().size(), 10u);
    EXPECT_EQ(order->items().front().id, QStringLiteral("1"));
    click(order->findChild<QPushButton*>(QStringLiteral("calendar-content-confirm")));
    // Waiting for busy to clear first makes the error read next that of the finished action.
    spinUntil([&] { return !page->controller().state().busy; });
    ASSERT_FALSE(page->controller().state().error);
    spinUntil([&] { return page->controller().state().calendar->activePlans().size() == 1; });
    const Json plan = servedPractice()["calendar"]["plans"][0];
    EXPECT_EQ(plan["type"], "STANDARD");
    // Passes when the key is absent or null and fails only for a string id. The contains test
    // comes first because a const object must not be indexed with a missing key.
    EXPECT_FALSE(plan.contains("configurationVersionId") && plan["configurationVersionId"].is_string());

    // The week: six daily times for the plan, saved.
    auto editing = page->edit(*page->controller().state().calendar);
    // The step started by edit() is held in editing and awaited only after the save below;
    // awaiting it here would wait for an editor nobody has answered.
    spinUntil([&] { return page->window()->findChild<PracticeCalendarEditor*>() != nullptr; });
    viewsSettled();
    auto* editor = page->window()->findChild<PracticeCalendarEditor*>();
    // The test enters nothing itself: the six times are already in the working copy the editor
    // opens with.
    ASSERT_EQ(editor->controller().state().copy.times.size(), 6u);
    click(editor->findChild<QPushButton*>(QStringLiteral("calendar-save")));
    await(std::move(editing));
    // The served calendar began with enabled false, so this turns true only through the save.
    spinUntil([&] { return page->controller().state().calendar->enabled(); });

    // 10:00 lies in the window of the 08:00 slot, which the 11:00 one closes.
    page->selectSection(1);
    spinUntil([&] { return shown(page, QStringLiteral("calendar-current-card")) != nullptr; });
    auto* list = shown<CalendarScheduleList>(page, QStringLiteral("calendar-schedule-list"));
    ASSERT_TRUE(list->sets().current.has_value());
    // Copied, not referenced: the list's current slot is gone once the record is queued, and the
    // task id is still needed for the comparison below.
    const CalendarSlot current = *list->sets().current;
    EXPECT_EQ(current.seedId(), 1);

    auto recording = list->open(current);
    AppDialogRoute* route = waitForRoute(QStringLiteral("practice-composer-dialog"));
    ASSERT_NE(route, nullptr);
    auto* composer = qobject_cast<PracticeEntryComposer*>(route->page());
    ASSERT_NE(composer, nullptr);
    // The card bodies are looked up by the ids the form gave its entries, so the ids are read from
    // the state first.
    const QString action = composer->controller().state().form.actions.at(0).actionId;
    composer->actionBody(action)->titleEdit()->setPlainText(QStringLiteral("帮邻居提了菜"));
    const QString commitment = composer->controller().state().form.commitments.at(0).commitmentId;
    composer->commitmentBody(commitment)->contentEdit()->setText(QStringLiteral("明天早起"));
    composer->saveButton()->click();
    await(std::move(recording));

    const std::vector<OfflineOperation> queued = await(queue().list());
    ASSERT_EQ(queued.size(), 1u);
    // The task id ties the queued record to the slot it was opened from.
    EXPECT_EQ(queued.front().payload()["occurrenceId"], json::toStd(current.taskId().value_or(QString())));
    // The queued entry counts as done: the slot leaves the current card.
    spinUntil([&] {
        // Looked up again on each pass, because a rebuild replaces the list and the earlier
        // pointer may name an outdated one; null while none is visible.
        auto* shownList = shown<CalendarScheduleList>(page, QStringLiteral("calendar-schedule-list"));
        return shownList && !shownList->sets().current;
    });
}

}  // namespace
}  // namespace verdane::test
