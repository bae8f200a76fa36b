/*
 * Runs the calendar editor against the test service, from the calendar it opens on to the request
 * it sends. The tests seed a calendar, open an editor over the repository's reading of it, edit
 * the working copy through the controller or the dialogs, and check the state, the drawn widgets
 * and the recorded requests. A save goes out under a request id that doubles as its idempotency
 * key. When the outcome stays open, the repository keeps a draft under that id, which links the
 * editor, a reopened editor and a later resend.
 */
#include "features/practice/application/practice_calendar_editor_controller.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/presentation/pages/practice_calendar_editor.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace verdane::test {
namespace {

// Editors and repository come from the same container, so a draft left by one editor is met by the
// next one in the same test.
class CalendarEditorTest : public PracticeCalendarTest {
protected:
    // The calendar as the repository reads it now.
    PracticeCalendar readCalendar(bool refresh = true) {
        // Without a refresh the answer comes from the stored copy, so an earlier refreshing read
        // must have filled it.
        std::optional<PracticeCalendar> calendar =
            await(container().read(practiceRepositoryProvider)->calendar(std::nullopt, std::nullopt, refresh));
        EXPECT_TRUE(calendar.has_value());
        return *calendar;
    }
    // The editor over the calendar read now, or over the stored copy alone.
    PracticeCalendarEditor* openEditor(bool refresh = true) {
        auto* editor = place(new PracticeCalendarEditor(container(), readCalendar(refresh)));
        viewsSettled();
        return editor;
    }
    // The plans default to p1 alone; a test that needs a second plan passes its own list. The 15
    // and 60 minutes are the values the editor also starts with when no definition exists.
    static Json definitionWith(Json times, Json plans = Json::array({{{"planId", "p1"}, {"repeat", true},
                                                                       {"missPolicy", "KEEP"}, {"groupId", nullptr}}})) {
        return Json{{"earlyMinutes", 15}, {"lastWindowMinutes", 60}, {"plans", std::move(plans)}, {"times", std::move(times)}};
    }
    const QString calendarPath = QStringLiteral("/api/practice/calendar");
};

TEST_F(CalendarEditorTest, ACalendarWithoutADefinitionStartsWithDailyTimesForTheFirstPlan) {
    serveCalendar({{"plans", {calendarPlan("p1", "A"), calendarPlan("p2", "B")}}});
    PracticeCalendarEditor* editor = openEditor();
    const CalendarWorkingCopy& copy = editor->controller().state().copy;
    ASSERT_EQ(copy.plans.size(), 2u);
    // The starting times belong to the first plan and cover all seven weekdays; p2 is listed as a
    // plan but is given no time.
    ASSERT_EQ(copy.times.size(), 6u);
    for (const CalendarTimeEntry& entry : copy.times) {
        const Json& time = entry.toJson();
        EXPECT_EQ(time["planId"], "p1");
        EXPECT_EQ(time["weekdays"].size(), 7u);
    }
    // The working copy holds the minutes as text, as they stand in the input fields, so it can
    // also hold an empty or invalid entry.
    EXPECT_EQ(copy.earlyMinutes, QStringLiteral("15"));
    EXPECT_EQ(copy.lastWindowMinutes, QStringLiteral("60"));
    // Filling in the starting times is not an edit, so leaving at once asks no question.
    EXPECT_FALSE(editor->controller().state().dirty);
}

TEST_F(CalendarEditorTest, TheSaveButtonIsFilledInThePrimaryColour) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}});
    PracticeCalendarEditor* editor = openEditor();
    auto* save = editor->findChild<QAbstractButton*>(QStringLiteral("calendar-save"));
    ASSERT_NE(save, nullptr);
    // The image is in device pixels, so the distance from the top edge is scaled by the ratio
    // while the middle is taken from the image itself.
    const QImage drawn = save->grab().toImage();
    // Inside the rounded corners, left of the icon and the label.
    const QColor fill = drawn.pixelColor(drawn.width() / 2, 3 * drawn.devicePixelRatio());
    const QColor primary = AppTheme::of(editor)->scheme.primary;
    // The summed difference of the three channels may reach 23, which leaves room for blending but
    // not for another colour of the scheme that is clearly apart.
    EXPECT_LT(std::abs(fill.red() - primary.red()) + std::abs(fill.green() - primary.green()) +
                  std::abs(fill.blue() - primary.blue()),
              24)
        << fill.name().toStdString() << " vs " << primary.name().toStdString();
}

TEST_F(CalendarEditorTest, CopyingADayChoosesWeekdaysWithChipsThatShowTheirChoice) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}});
    PracticeCalendarEditor* editor = openEditor();
    // The selected day is the source of the copy, so it is not offered as a target.
    const int selected = editor->controller().state().weekday;
    editor->findChild<QPushButton*>(QStringLiteral("calendar-copy-day"))->click();
    // The dialog may live outside the editor's own tree, so the search covers every top-level
    // window. Hidden buttons are passed over, which lets a closed dialog count as gone.
    const auto shown = [](const QString& name) -> QPushButton* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<QPushButton*>(name); found && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    };
    // Picks a day that is surely offered: day 2 when day 1 is selected, otherwise day 1.
    const QString other = QStringLiteral("calendar-copy-day-%1").arg(selected == 1 ? 2 : 1);
    ASSERT_TRUE(spinUntil([&] { return shown(other) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("calendar-copy-day-%1").arg(selected)), nullptr);
    QPushButton* chip = shown(other);
    QPushButton* apply = shown(QStringLiteral("calendar-copy-apply"));
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    // Drawn before the click, so that the comparison below shows a visible change and not just a
    // changed flag.
    const QImage unchosen = chip->grab().toImage();
    chip->click();
    EXPECT_TRUE(chip->isChecked());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_NE(chip->grab().toImage(), unchosen) << "a chosen weekday must look chosen";
    chip->click();
    // Taking back the one chosen day disables the button again, as a copy needs at least one
    // target.
    EXPECT_FALSE(apply->isEnabled());
    shown(QStringLiteral("calendar-dialog-cancel"))->click();
    EXPECT_TRUE(spinUntil([&] { return shown(other) == nullptr; }));
}

TEST_F(CalendarEditorTest, AlternatingPlansShowsEachTickAndADragHandle) {
    serveCalendar({{"plans", {calendarPlan("p1", "A"), calendarPlan("p2", "B")}},
                   {"definition", definitionWith({{{"id", "t1"}, {"minute", 450}, {"weekdays", {1, 2, 3, 4, 5, 6, 7}},
                                                   {"planId", "p1"}}},
                                                 Json::array({{{"planId", "p1"}, {"repeat", true}, {"missPolicy", "KEEP"},
                                                               {"groupId", nullptr}},
                                                              {{"planId", "p2"}, {"repeat", true}, {"missPolicy", "KEEP"},
                                                               {"groupId", nullptr}}}))}});
    PracticeCalendarEditor* editor = openEditor();
    // The task ends when its dialog closes, so it is held here and awaited after the dialog has
    // been dismissed; awaiting it now would block the test.
    auto alternating = editor->alternate();
    AppDialogRoute* route = waitForRoute(QStringLiteral("calendar-alternate-list"));
    ASSERT_NE(route, nullptr);
    viewsSettled();
    auto* list = route->findChild<QListWidget*>(QStringLiteral("calendar-alternate-list"));
    auto* apply = route->findChild<QPushButton*>(QStringLiteral("calendar-alternate-apply"));
    ASSERT_EQ(list->count(), 2);
    const AppColorScheme scheme = AppTheme::of(editor)->scheme;
    // How many pixels of a row are close to the colour.
    const auto pixelsOf = [list](int row, const QColor& colour) {
        const QRect rect = list->visualItemRect(list->item(row));
        const QImage drawn = list->viewport()->grab(rect).toImage();
        int count = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                                     std::abs(c.blue() - colour.blue()) < 40
                             ? 1
                             : 0;
            }
        }
        return count;
    };
    EXPECT_GT(pixelsOf(0, scheme.primary), 20) << "a ticked plan shows its tick in the primary colour";
    const QRect first = list->visualItemRect(list->item(0));
    // 24 pixels in from the left edge hits the tick box; the same distance from the right edge,
    // used further down, hits the drag handle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 24, first.center().y()));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_LT(pixelsOf(0, scheme.primary), 5) << "an unticked plan shows an empty box";
    EXPECT_GT(pixelsOf(0, scheme.onSurfaceVariant), 20) << "the box and the drag handle stay visible";
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.left() + 24, second.center().y()));
    // Both rows are unticked by now: the first by the click above, the second by the one just
    // made.
    EXPECT_FALSE(apply->isEnabled()) << "nothing ticked, nothing to apply";
    // A press on the handle leaves the tick alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 24, second.center().y()));
    // The row was already unticked, so a handle that toggled it would show up here as a checked
    // row.
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // Closing the dialog lets the held task finish, and awaiting it keeps it from running on past
    // the test.
    route->reject();
    await(std::move(alternating));
}

TEST_F(CalendarEditorTest, AnInvalidDefinitionIsNeverSent) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}});
    PracticeCalendarEditor* editor = openEditor();
    // An empty text is no number of minutes, so the definition fails the check that both saving
    // and previewing make before a request.
    editor->controller().change([](CalendarWorkingCopy& copy) { copy.earlyMinutes.clear(); });
    // Read after the edit, so the comparison at the end covers the refused save and preview alone.
    const QString before = editor->controller().state().requestId;
    await(editor->controller().save());
    await(editor->controller().preview());
    // The notice names both ranges: 0 to 1440 minutes for the early opening and 1 to 1440 for the
    // last window.
    EXPECT_EQ(editor->noticeText(), QStringLiteral("提前量为0～1440分钟，最后时段长度为1～1440分钟。"));
    EXPECT_EQ(requestCount("PUT", calendarPath), 0);
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/practice/calendar/preview")), 0);
    EXPECT_EQ(editor->controller().state().requestId, before);
}

TEST_F(CalendarEditorTest, ThePreviewShowsBusinessTimesUnderTheirBusinessDates) {
    // 07:30 at UTC+8 is 23:30 UTC of the day before.
    serveCalendar({{"plans", {calendarPlan("p1", "A")}},
                   {"definition", definitionWith({{{"id", "t1"}, {"minute", 450}, {"weekdays", {1, 2, 3, 4, 5, 6, 7}},
                                                   {"planId", "p1"}}})}});
    PracticeCalendarEditor* editor = openEditor();
    await(editor->controller().preview());
    ASSERT_TRUE(editor->controller().state().previewSlots.has_value());
    // A preview brings the editor to the section that shows its result.
    EXPECT_EQ(editor->controller().state().sectionIndex, 2);
    viewsSettled();
    const QList<RecordedRequest> sent = service().requests("POST", QStringLiteral("/api/practice/calendar/preview"));
    ASSERT_EQ(sent.size(), 1);
    // The range starts at the test's now and spans 604,800,000 ms, which is seven days.
    EXPECT_EQ(sent.first().query, QStringLiteral("startAt=%1&endAt=%2").arg(now).arg(now + 604'800'000));
    const QList<QWidget*> dates = editor->findChildren<QWidget*>(QStringLiteral("calendar-preview-date"));
    const QList<QWidget*> rows = editor->findChildren<QWidget*>(QStringLiteral("calendar-preview-slot"));
    // Headings that are hidden within the editor do not count, so this is the number of dates a
    // user can see.
    int shownDates = 0;
    for (QWidget* date : dates) {
        shownDates += date->isVisibleTo(editor) ? 1 : 0;
    }
    // One time on every weekday over a range of seven days gives one slot, and so one heading, per
    // day.
    EXPECT_EQ(shownDates, 7);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(shownTexts(rows.first()).contains(QStringLiteral("07:30")));
    // Even a change that alters nothing drops the preview, since a result is kept just as long as
    // the working copy has not been touched.
    editor->controller().change([](CalendarWorkingCopy&) {});
    EXPECT_FALSE(editor->controller().state().previewSlots.has_value());
}

TEST_F(CalendarEditorTest, CheckingTheWeekKeepsThePageWhereTheUserWas) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}},
                   {"definition", definitionWith({{{"id", "t1"}, {"minute", 450}, {"weekdays", {1, 2, 3, 4, 5, 6, 7}},
                                                   {"planId", "p1"}}})}});
    // The window is made low, so that the page overflows and the button has to be scrolled to.
    window(AppThemePreset::classicLight, {900, 420});
    PracticeCalendarEditor* editor = openEditor();
    // The section is chosen beforehand, so the check does not switch sections and a moved offset
    // could come from the result alone.
    editor->controller().selectSection(2);
    viewsSettled();
    auto* scroll = editor->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto* check = editor->findChild<QPushButton*>(QStringLiteral("calendar-preview"));
    ASSERT_NE(check, nullptr);
    // Puts the button 8 pixels below the top of the viewport, which leaves the space under it for
    // the result.
    scroll->verticalScrollBar()->setValue(check->mapTo(scroll->widget(), QPoint()).y() - 8);
    // Read back from the bar, because it limits a value to its own range.
    const int offset = scroll->verticalScrollBar()->value();
    ASSERT_GT(offset, 0) << "the button lies below the first screen";
    click(check);
    ASSERT_TRUE(spinUntil([&] { return editor->controller().state().previewSlots.has_value(); }));
    viewsSettled();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), offset);
    auto* heading = editor->findChild<QWidget*>(QStringLiteral("calendar-preview-heading"));
    ASSERT_NE(heading, nullptr);
    // The heading's position is mapped to the viewport, so the test is whether part of it is on
    // screen at the kept offset.
    const QRect inViewport(heading->mapTo(scroll->viewport(), QPoint()), heading->size());
    EXPECT_TRUE(scroll->viewport()->rect().intersects(inViewport)) << "the result shows under the button";
}

TEST_F(CalendarEditorTest, EachSaveOutcomeLeavesTheEditorAsItShould) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}});
    // One way a save can end and what the editor must show for it. A null notice leaves the
    // wording unchecked.
    struct OutcomeCase {
        const char* name;
        std::optional<Script> script;
        bool unconfirmed;
        bool conflict;
        const char* notice;
    };
    // A 400 is a definite refusal, so nothing stays open. After a 503 or a lost connection the
    // service may or may not have stored the definition, so the save counts as unconfirmed.
    const OutcomeCase cases[] = {
        {"refused", Script{.method = "PUT", .path = calendarPath, .times = 1, .status = 400,
                           .envelope = Envelope{.code = 400, .message = "bad"}},
         false, false, "操作暂未完成，现有计划和填写内容已保留。请检查连接后重试。"},
        {"server error", Script{.method = "PUT", .path = calendarPath, .times = 1, .status = 503,
                                .envelope = Envelope{.code = 503, .message = "down"}},
         true, false, nullptr},
        // A lost connection is a failure of the service's client, worded as a refusal; the outcome stays open.
        {"no answer", Script{.method = "PUT", .path = calendarPath, .times = 1, .dropAfterBytes = 0}, true, false,
         "操作暂未完成，现有计划和填写内容已保留。请检查连接后重试。"},
    };
    for (const OutcomeCase& c : cases) {
        PracticeCalendarEditor* editor = openEditor();
        const QString requestId = editor->controller().state().requestId;
        service().script(*c.script);
        await(editor->controller().save());
        const PracticeCalendarEditorState& state = editor->controller().state();
        EXPECT_EQ(state.unconfirmed, c.unconfirmed) << c.name;
        EXPECT_EQ(state.conflict, c.conflict) << c.name;
        // The id survives each of the three outcomes, so a retry goes out under the key of the
        // first try.
        EXPECT_EQ(state.requestId, requestId) << c.name;
        if (c.notice) {
            EXPECT_EQ(editor->noticeText(), QString::fromUtf8(c.notice)) << c.name;
        }
        auto* save = editor->findChild<QPushButton*>(QStringLiteral("calendar-save"));
        // The label offers a retry for an open outcome and the plain save otherwise.
        EXPECT_EQ(save->text(), c.unconfirmed ? QStringLiteral("重试保存") : QStringLiteral("保存安排")) << c.name;
        editor->deleteLater();
        viewsSettled();
        // The draft is removed along with the editor; the next case would otherwise open on the
        // restored draft of this one.
        await(container().read(practiceRepositoryProvider)->discardCalendarDraft(requestId));
    }
}

TEST_F(CalendarEditorTest, AConflictIsReviewedAndSavedOverTheLatestVersion) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}, {"version", 1}});
    PracticeCalendarEditor* editor = openEditor();
    // Another device saved meanwhile.
    Json practice = servedPractice();
    // The version is raised in a copy of the served state, which is then put back whole, so that
    // the plans stay as they were.
    practice["calendar"]["version"] = 2;
    servePractice(practice);
    // The editor was opened on version 1 while the service now holds 2, so this save is turned
    // down as a conflict.
    await(editor->controller().save());
    ASSERT_TRUE(editor->controller().state().conflict);
    const QString firstId = editor->controller().state().requestId;

    editor->findChild<QPushButton*>(QStringLiteral("calendar-save"))->click();
    // Declining the question leaves the conflict standing and sends nothing, as the count of two
    // requests further down confirms.
    answerDialog(QStringLiteral("calendar-editor-question"), false);
    EXPECT_TRUE(editor->controller().state().conflict);

    QPointer<PracticeCalendarEditor> guard(editor);
    editor->findChild<QPushButton*>(QStringLiteral("calendar-save"))->click();
    answerDialog(QStringLiteral("calendar-editor-question"), true);
    // The editor may be gone once its save has succeeded, so the wait accepts either a destroyed
    // editor or a saved state.
    spinUntil([&] { return !guard || guard->controller().state().saved; });
    const QList<RecordedRequest> puts = service().requests("PUT", calendarPath);
    ASSERT_EQ(puts.size(), 2);
    // The confirmed save names version 2, the latest one, as its base and uses a fresh key,
    // because it is a new request and not a repeat of the refused one. The service then counts up
    // to 3.
    EXPECT_EQ(puts.last().header("If-Match"), "2");
    EXPECT_NE(puts.last().header("Idempotency-Key"), firstId.toUtf8());
    EXPECT_EQ(servedPractice()["calendar"]["version"], 3);
}

TEST_F(CalendarEditorTest, AnUnconfirmedSaveComesBackLockedAndIsResentByTheNextRefresh) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}});
    PracticeCalendarEditor* first = openEditor();
    first->controller().change([](CalendarWorkingCopy& copy) { copy.earlyMinutes = QStringLiteral("20"); });
    // The connection drops before the answer arrives, so the editor cannot tell whether its edit
    // was stored.
    service().script({.method = "PUT", .path = calendarPath, .times = 1, .dropAfterBytes = 0});
    await(first->controller().save());
    ASSERT_TRUE(first->controller().state().unconfirmed);
    const QString requestId = first->controller().state().requestId;

    // Leaving asks, and keeps the draft.
    auto leaving = first->back();
    answerDialog(QStringLiteral("calendar-editor-question"), true);
    // A true result means that the editor may close; the draft stays behind in the repository.
    EXPECT_TRUE(await(std::move(leaving)));
    ASSERT_TRUE(await(container().read(practiceRepositoryProvider)->calendarDraft()).has_value());

    // As after a restart, offline: the stored calendar, and the draft comes back.
    PracticeCalendarEditor* again = openEditor(false);
    // The draft is restored after the editor has been built, and its notice marks the moment when
    // that is done.
    spinUntil([&] { return again->controller().state().notice.has_value(); });
    EXPECT_TRUE(again->controller().state().unconfirmed);
    // The restored editor takes over the old id, so a retry from here would still count as the
    // same request.
    EXPECT_EQ(again->controller().state().requestId, requestId);
    EXPECT_EQ(again->noticeText(), QStringLiteral("已恢复上次尚未确认保存的安排。"));

    // A plain calendar read resends it under the same key before it reads.
    const int before = requestCount("PUT", calendarPath);
    // A provider that has already been read would give its held value, so it is invalidated to
    // force a new read.
    container().invalidate(practiceRemoteCalendarProvider);
    await(container().read(practiceRemoteCalendarProvider)->future());
    const QList<RecordedRequest> puts = service().requests("PUT", calendarPath);
    ASSERT_EQ(puts.size(), before + 1);
    EXPECT_EQ(puts.last().header("Idempotency-Key"), requestId.toUtf8());
    // The resend was answered, which settles the save and removes the draft.
    EXPECT_FALSE(await(container().read(practiceRepositoryProvider)->calendarDraft()).has_value());
}

// The dialogs of the timetable edit copies of the stored entries: what is
// saved, sent and kept as the draft is the stored definition with the edits,
// each entry's own keys where they stood.
TEST_F(CalendarEditorTest, TheTimetableDialogsSendTheStoredEntriesWithTheirEdits) {
    // Written as text because the order of the keys matters: t1 and t2 list theirs in different
    // orders and carry extra keys, which shows where an edit keeps an entry as it stood and where
    // it rebuilds it.
    const Json definition = Json::parse(
        R"({"earlyMinutes":15,"lastWindowMinutes":60,"plans":[)"
        R"({"planId":"p1","repeat":true,"missPolicy":"KEEP","groupId":null},)"
        R"({"planId":"p2","repeat":true,"missPolicy":"KEEP","groupId":null,"x":1}],"times":[)"
        R"({"planId":"p1","minute":450,"x-note":{"b":1,"a":2},"id":"t1","weekdays":[1,2]},)"
        R"({"id":"t2","minute":600,"weekdays":[1],"planId":"p2","x-flag":true}]})");
    serveCalendar({{"plans", {calendarPlan("p1", "A"), calendarPlan("p2", "B")}}, {"definition", definition}});
    // A counter supplies the ids, so new entries can be named in the expected text. The numbers
    // depend on how many ids are drawn and in which order: n2 is drawn too but appears in no entry
    // of the result.
    auto* editor = place(new PracticeCalendarEditor(container(), readCalendar(), [n = std::make_shared<int>(0)] {
        return QStringLiteral("n%1").arg(++*n);
    }));
    // Day 1 shows both entries: t1 at 07:30, which also holds on day 2, and t2 at 10:00, which is
    // for day 1 alone.
    editor->controller().selectWeekday(1);
    viewsSettled();

    // Row 0 is the shared t1. An edit of day 1 must not reach day 2, so the entry is split: t1
    // keeps weekday 2, and a new entry with the same extra keys takes weekday 1.
    click(shown<QAbstractButton>(editor, QStringLiteral("calendar-down-0")));
    viewsSettled();

    // The dialog is answered while its task is pending, and the task is awaited after the apply
    // button has closed it.
    auto assigning = editor->customAssignments();
    AppDialogRoute* route = waitForRoute(QStringLiteral("calendar-day-assignments"));
    ASSERT_NE(route, nullptr);
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("calendar-custom-assignment-0-p1")));
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("calendar-custom-assignment-apply")));
    await(std::move(assigning));
    viewsSettled();

    // Row 1 is t2. The time dialog builds the entry anew under its old id, so its extra key is
    // dropped and its plan comes before its weekdays in the expected text.
    click(shown<QAbstractButton>(editor, QStringLiteral("calendar-time-1")));
    route = waitForRoute(QStringLiteral("calendar-time-dialog"));
    ASSERT_NE(route, nullptr);
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("calendar-time-plan-p2")));
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("calendar-dialog-confirm")));
    spinUntil([&] { return routeShowing(QStringLiteral("calendar-time-dialog")) == nullptr; });
    viewsSettled();

    click(shown<QAbstractButton>(editor, QStringLiteral("calendar-copy-day")));
    route = waitForRoute(QStringLiteral("calendar-copy-dialog"));
    ASSERT_NE(route, nullptr);
    // Day 3 has no times yet, so the copy adds one new entry for each of the two on day 1, with
    // the weekday set to 3.
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("calendar-copy-day-3")));
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("calendar-copy-apply")));
    spinUntil([&] { return routeShowing(QStringLiteral("calendar-copy-dialog")) == nullptr; });
    viewsSettled();

    // Day 1's shared entry split off as n1, the edited t2 rebuilt by the time dialog, day 3 copied as n3 and n4.
    const std::string expected =
        R"({"earlyMinutes":15,"lastWindowMinutes":60,"plans":[)"
        R"({"planId":"p1","repeat":true,"missPolicy":"KEEP","groupId":null},)"
        R"({"planId":"p2","repeat":true,"missPolicy":"KEEP","groupId":null,"x":1}],"times":[)"
        R"({"planId":"p1","minute":450,"x-note":{"b":1,"a":2},"id":"t1","weekdays":[2]},)"
        R"({"planId":"p1","minute":450,"x-note":{"b":1,"a":2},"id":"n1","weekdays":[1]},)"
        R"({"id":"t2","minute":600,"planId":"p2","weekdays":[1]},)"
        R"({"planId":"p1","minute":450,"x-note":{"b":1,"a":2},"id":"n3","weekdays":[3]},)"
        R"({"id":"n4","minute":600,"planId":"p2","weekdays":[3]}]})";
    // Compared as text, so a key that has moved fails the test just as a changed value does.
    EXPECT_EQ(json::dump(editor->controller().definition()).toStdString(), expected);
    // The lost answer serves two checks: the request that was sent can be read, and the draft is
    // kept for comparison.
    service().script({.method = "PUT", .path = calendarPath, .times = 1, .dropAfterBytes = 0});
    await(editor->controller().save());
    ASSERT_TRUE(editor->controller().state().unconfirmed);
    const QList<RecordedRequest> puts = service().requests("PUT", calendarPath);
    ASSERT_EQ(puts.size(), 1);
    // The body is the request id followed by the definition, with nothing else around them.
    EXPECT_EQ(puts.last().body.toStdString(),
              R"({"requestId":")" + editor->controller().state().requestId.toStdString() + R"(","definition":)" + expected + "}");
    const std::optional<Json> draft = await(container().read(practiceRepositoryProvider)->calendarDraft());
    ASSERT_TRUE(draft.has_value());
    // The draft holds the definition exactly as it was sent, so a resend can repeat the same
    // content.
    EXPECT_EQ(json::dump((*draft)["definition"]).toStdString(), expected);
}

TEST_F(CalendarEditorTest, DiscardingUnsavedEditsAsksAndLeavingUntouchedDoesNot) {
    serveCalendar({{"plans", {calendarPlan("p1", "A")}}});
    PracticeCalendarEditor* untouched = openEditor();
    EXPECT_TRUE(await(untouched->back()));
    // Without edits the editor leaves at once and puts up no question.
    EXPECT_EQ(routeShowing(QStringLiteral("calendar-editor-question")), nullptr);

    PracticeCalendarEditor* edited = openEditor();
    edited->controller().change([](CalendarWorkingCopy& copy) { copy.lastWindowMinutes = QStringLiteral("30"); });
    auto keeping = edited->back();
    answerDialog(QStringLiteral("calendar-editor-question"), false);
    // Declining keeps the editor open and the edit in place, which is why the second attempt to
    // leave asks again.
    EXPECT_FALSE(await(std::move(keeping)));
    auto discarding = edited->back();
    answerDialog(QStringLiteral("calendar-editor-question"), true);
    EXPECT_TRUE(await(std::move(discarding)));
}

}  // namespace
}  // namespace verdane::test
