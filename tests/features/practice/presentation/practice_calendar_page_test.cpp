/*
 * Drives the calendar page and its editors through their buttons, dialogs and public steps, then
 * checks the visible widgets, the controller's state and the requests the local test service
 * recorded. Tests seed the service before they open a view, because the view reads from it. Steps
 * that open an editor or a dialog are coroutines: a test starts one, finds the new view in the
 * window, acts on it and only then awaits the step. Awaiting earlier would wait for an answer that
 * has not been given.
 */
#include "features/practice/presentation/pages/calendar_content_editor.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "core/widgets/refresh/desktop_refresh_button.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "tests/features/practice/presentation/practice_calendar_fixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPointer>
#include <QTemporaryDir>
#include <qcorosignal.h>

namespace verdane::test {
namespace {

using CalendarPageTest = PracticeCalendarTest;

// An action that runs until `gate` is renamed.
QCoro::Task<> calendarHeldAction(QObject* gate) {
    // A plain QObject serves as the gate because it already has this signal. The signal is sent
    // only when the name really changes, so a gate opens with its first new name and setting the
    // same name again does nothing.
    auto released = qCoro(gate, &QObject::objectNameChanged);
    co_await std::move(released);
}

// Takes one page through two states of the service: no plans at all, then a plan with a definition
// while the calendar is switched off.
TEST_F(CalendarPageTest, TheTimeScheduleSectionFollowsTheCalendarsState) {
    serveCalendar();
    PracticeCalendarPage* page = openCalendarPage();
    page->selectSection(1);
    viewsSettled();
    auto* choose = shown<QPushButton>(page, QStringLiteral("calendar-introduction-button"));
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), QStringLiteral("选择计划"));
    {
        // Filled in the primary colour, under its light add icon, like every main action of the calendar.
        const QImage drawn = choose->grab().toImage();
        // The grabbed image is measured in device pixels, so the 3 pixel distance from the top
        // edge is scaled: at a ratio of 2 it is row 6. A point that near the edge, in the middle
        // column, shows the fill and not the icon or the text.
        const QColor fill = drawn.pixelColor(drawn.width() / 2, 3 * drawn.devicePixelRatio());
        const QColor primary = AppTheme::of(page)->scheme.primary;
        // Sums the differences of the three channels, leaving room for small drawing differences:
        // 5 off in each gives 15 and passes, 8 off in each gives 24 and fails.
        EXPECT_LT(std::abs(fill.red() - primary.red()) + std::abs(fill.green() - primary.green()) +
                      std::abs(fill.blue() - primary.blue()),
                  24)
            << fill.name().toStdString() << " vs " << primary.name().toStdString();
    }
    EXPECT_EQ(shown(page, QStringLiteral("calendar-schedule-list")), nullptr);
    // With no plan to schedule, the button leads back to the plans, which are section 0.
    choose->click();
    viewsSettled();
    EXPECT_EQ(page->sectionIndex(), 0);

    // enabled keeps its default of false here, so the definition exists but is not in force. That
    // is why the switched-off notice is expected together with the list.
    serveCalendar({{"plans", {calendarPlan("p1", "Seeds")}},
                   {"definition",
                    {{"earlyMinutes", 15}, {"lastWindowMinutes", 60}, {"plans", Json::array()},
                     {"times", {{{"id", "t1"}, {"minute", 480}, {"weekdays", {1}}, {"planId", nullptr}}}}}}});
    // The page has already read the earlier calendar, so it has to be told to read again.
    await(page->refresh());
    spinUntil([&] { return page->controller().state().calendar->definition().has_value(); });
    page->selectSection(1);
    viewsSettled();
    EXPECT_EQ(shown(page, QStringLiteral("calendar-introduction-button")), nullptr);
    EXPECT_NE(shown(page, QStringLiteral("calendar-edit-schedule")), nullptr);
    EXPECT_NE(shown(page, QStringLiteral("calendar-switched-off")), nullptr);
    EXPECT_NE(shown(page, QStringLiteral("calendar-schedule-list")), nullptr);
}

TEST_F(CalendarPageTest, AServiceWithoutTheCalendarKeepsOnlyContentActions) {
    servePractice(Json{{"calendar", nullptr}});  // GET /practice/calendar answers 404
    PracticeCalendarPage* page = openCalendarPage();
    EXPECT_FALSE(page->controller().state().calendar->available());
    EXPECT_NE(shown(page, QStringLiteral("calendar-unavailable")), nullptr);
    // Adding the seeds creates a plan in the calendar, which this service does not have. The two
    // actions checked next only create content and so stay usable.
    EXPECT_FALSE(shown(page, QStringLiteral("calendar-add-seeds"))->isEnabled());
    EXPECT_TRUE(shown(page, QStringLiteral("calendar-add-custom"))->isEnabled());
    EXPECT_TRUE(shown(page, QStringLiteral("calendar-import-url"))->isEnabled());
}

TEST_F(CalendarPageTest, EndedPlansSayHowTheyEnded) {
    serveCalendar({{"plans",
                    {calendarPlan("live", "Live"), calendarPlan("done", "Done", "CUSTOM", "COMPLETED"),
                     calendarPlan("gone", "Gone", "CUSTOM", "CANCELED")}}});
    PracticeCalendarPage* page = openCalendarPage();
    EXPECT_NE(shown(page, QStringLiteral("calendar-plan-live")), nullptr);
    EXPECT_EQ(shown(page, QStringLiteral("calendar-plan-done")), nullptr);
    // find() ignores visibility, unlike shown(), so the ended tiles are found whether or not the
    // part holding them is showing.
    auto* done = find<CalendarNavigationTile>(page, QStringLiteral("calendar-ended-done"));
    auto* gone = find<CalendarNavigationTile>(page, QStringLiteral("calendar-ended-gone"));
    ASSERT_NE(done, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(done->subtitleLabel()->text(), QStringLiteral("已完成"));
    EXPECT_EQ(gone->subtitleLabel()->text(), QStringLiteral("已取消"));
}

TEST_F(CalendarPageTest, EndingAPlanAgainAfterALostAnswerSendsTheSameRequestId) {
    serveCalendar({{"enabled", true}, {"plans", {calendarPlan("p1", "Seeds")}}});
    PracticeCalendarPage* page = openCalendarPage();
    const QString path = QStringLiteral("/api/practice/calendar/plans/p1/cancel");
    // Drops the connection once, before any byte of the answer. The page then cannot tell whether
    // the plan was ended, while the second attempt gets a normal answer.
    service().script({.method = "POST", .path = path, .times = 1, .dropAfterBytes = 0});
    shown<QPushButton>(page, QStringLiteral("calendar-end-p1"))->click();
    answerDialog(QStringLiteral("calendar-end-dialog"), true);
    spinUntil([&] { return !page->controller().state().busy; });
    EXPECT_TRUE(page->controller().state().error);
    EXPECT_NE(shown(page, QStringLiteral("calendar-error")), nullptr);
    // The request id is kept because the outcome is unknown. Repeating it lets the service
    // recognise the second attempt as the same request.
    ASSERT_EQ(page->controller().cancelRequestIds().size(), 1u);

    shown<QPushButton>(page, QStringLiteral("calendar-end-p1"))->click();
    answerDialog(QStringLiteral("calendar-end-dialog"), true);
    spinUntil([&] { return !page->controller().state().busy; });
    const QList<RecordedRequest> sent = service().requests("POST", path);
    // At least two, not exactly two, so a further resend does not fail the test; the first and
    // last are compared.
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.first().header("Idempotency-Key"), sent.last().header("Idempotency-Key"));
    // Once an answer has arrived the id is dropped, so it cannot be reused for a later request.
    EXPECT_TRUE(page->controller().cancelRequestIds().empty());
    EXPECT_EQ(servedPractice()["calendar"]["plans"][0]["status"], "CANCELED");
}

TEST_F(CalendarPageTest, TheMinuteRefreshSkipsWhileBusyAndTheForegroundAlwaysReads) {
    serveCalendar({{"enabled", true}});
    PracticeCalendarPage* page = openCalendarPage();
    const auto reads = [&] { return requestCount("GET", QStringLiteral("/api/practice/calendar")); };
    int before = reads();
    // The timers move by hand, so the minute passes at once and the test does not wait for it.
    calendarTimers->advance(std::chrono::seconds(60));
    spinUntil([&] { return reads() > before; });

    // An action waits on a dialog: the next tick reads nothing.
    QObject gate;
    // gate must outlive this action, which waits on its signal; hence it is declared first, and
    // the action is awaited before the test ends.
    auto running = page->controller().run([&gate] { return calendarHeldAction(&gate); });
    ASSERT_TRUE(page->controller().state().busy);
    // Taken again, since the first tick has already raised the count.
    before = reads();
    calendarTimers->advance(std::chrono::seconds(60));
    // There is no event to wait for when nothing should happen, so pending work gets its turn
    // before the count is compared.
    runPendingEvents();
    EXPECT_EQ(reads(), before);
    // Goes to the background first so that the next call is a real change to the foreground. The
    // action is still held, so this read happens while the page is busy.
    page->controller().setForeground(false);
    page->controller().setForeground(true);
    spinUntil([&] { return reads() > before; });
    // Has to come before the await, which would otherwise never finish.
    gate.setObjectName(QStringLiteral("released"));
    await(std::move(running));
}

TEST_F(CalendarPageTest, TheRefreshIsTheLastActionOfTheWideBarAndWaitsWhileAnActionRuns) {
    serveCalendar({{"enabled", true}});
    PracticeCalendarPage* page = openCalendarPage();
    const auto shownRefreshes = [&] {
        QList<DesktopRefreshButton*> buttons;
        // Searches by type and not by name, so a second refresh button under another name would be
        // counted too.
        for (DesktopRefreshButton* button : page->findChildren<DesktopRefreshButton*>()) {
            if (button->isVisibleTo(page)) {
                buttons.push_back(button);
            }
        }
        return buttons;
    };
    QList<DesktopRefreshButton*> refreshes = shownRefreshes();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes.first()->objectName(), QStringLiteral("calendar-refresh"));
    EXPECT_EQ(refreshes.first()->toolTip(), QStringLiteral("刷新"));
    QWidget* statistics = shown(page, QStringLiteral("calendar-open-statistics"));
    ASSERT_NE(statistics, nullptr);
    // Both positions are mapped to the page because the two buttons need not share a parent, and
    // x() alone is relative to the parent.
    EXPECT_GT(refreshes.first()->mapTo(page, QPoint()).x(), statistics->mapTo(page, QPoint()).x());
    EXPECT_TRUE(refreshes.first()->isEnabled());

    QObject gate;
    auto running = page->controller().run([&gate] { return calendarHeldAction(&gate); });
    viewsSettled();
    // Collected again because a rebuild may have replaced the button, and the earlier pointer
    // would then show an outdated state.
    refreshes = shownRefreshes();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_FALSE(refreshes.first()->isEnabled());
    gate.setObjectName(QStringLiteral("released"));
    await(std::move(running));

    // A narrow window: no refresh in the bar at all (the list is pulled down instead).
    page->window()->resize(420, 800);
    viewsSettled();
    EXPECT_TRUE(shownRefreshes().isEmpty());
    // The statistics button is still there, so the bar itself remains and only the refresh has
    // left it.
    EXPECT_NE(shown(page, QStringLiteral("calendar-open-statistics")), nullptr);
}

TEST_F(CalendarPageTest, DeletingContentInUseArchivesItAndRestoreBringsItBack) {
    const Json configuration{
        {"configurationId", "c1"}, {"name", "Poems"}, {"currentVersionId", "v1"}, {"version", 3}, {"archived", false}};
    Json version{{"configurationId", "c1"}, {"configurationVersionId", "v1"}, {"name", "Poems"}, {"items", Json::array()}};
    Json used = calendarPlan("p1", "Poems", "CUSTOM");
    // This link from the plan to version v1 is what makes the content count as in use.
    used["configurationVersionId"] = "v1";
    serveCalendar({{"plans", {used}}},
                  Json{{"configurations", {{"c1", configuration}}}, {"versions", {{"v1", version}}}});
    PracticeCalendarPage* page = openCalendarPage();
    // The contents may arrive after the calendar that openCalendarPage() waits for, so the button
    // is awaited separately.
    spinUntil([&] { return shown(page, QStringLiteral("calendar-delete-content-c1")) != nullptr; });
    shown<QAbstractButton>(page, QStringLiteral("calendar-delete-content-c1"))->click();
    answerDialog(QStringLiteral("calendar-remove-dialog"), true);
    spinUntil([&] { return !page->controller().state().busy; });
    EXPECT_FALSE(page->controller().state().error);
    const QList<RecordedRequest> archive = service().requests("PUT", QStringLiteral("/api/practice/configurations/c1/archive"));
    ASSERT_EQ(archive.size(), 1);
    EXPECT_EQ(archive.first().query, QStringLiteral("archived=true"));
    // Both the archive and the DELETE carry version 3, the one the configuration was seeded with.
    EXPECT_EQ(archive.first().header("If-Match"), "3");
    EXPECT_EQ(service().requests("DELETE", QStringLiteral("/api/practice/configurations/c1")).first().header("If-Match"),
              "3");
    spinUntil([&] { return shown(page, QStringLiteral("calendar-restore-content-c1")) != nullptr ||
                           find(page, QStringLiteral("calendar-restore-content-c1")) != nullptr; });
    EXPECT_EQ(servedPractice()["configurations"]["c1"]["archived"], true);

    // click() works on an enabled button even when it is not visible, so the archived entry need
    // not be showing.
    find(page, QStringLiteral("calendar-restore-content-c1"))->click();
    // busy could still be false just before the action begins, so the served value is awaited
    // along with it.
    spinUntil([&] { return !page->controller().state().busy && servedPractice()["configurations"]["c1"]["archived"] == false; });
    EXPECT_EQ(service().requests("PUT", QStringLiteral("/api/practice/configurations/c1/archive")).last().query,
              QStringLiteral("archived=false"));
}

TEST_F(CalendarPageTest, TheConfigurationEditorClosesOnceItsSaveSucceeds) {
    const Json configuration{
        {"configurationId", "c1"}, {"name", "Poems"}, {"currentVersionId", "v1"}, {"version", 3}, {"archived", false}};
    const Json version{{"configurationId", "c1"},
                       {"configurationVersionId", "v1"},
                       {"name", "Poems"},
                       {"items", {{{"key", "k"}, {"name", "N"}, {"summary", ""}, {"markdown", "M"}}}}};
    serveCalendar({{"enabled", true}}, Json{{"configurations", {{"c1", configuration}}}, {"versions", {{"v1", version}}}});
    PracticeCalendarPage* page = openCalendarPage();
    const auto shownEditor = [&] {
        // A QPointer becomes null when the editor is deleted, which lets the test check that it
        // has gone; a raw pointer would dangle. It is also null if no editor appears in time, and
        // the callers assert on that.
        QPointer<PracticeConfigurationEditor> editor;
        spinUntil([&] { return (editor = page->window()->findChild<PracticeConfigurationEditor*>()) != nullptr; });
        return editor;
    };

    // New content: the editor goes and the order editor of what was created follows.
    auto creating = page->createContent();
    QPointer<PracticeConfigurationEditor> editor = shownEditor();
    ASSERT_TRUE(editor);
    // Without an index the item is added as a new one; it is the single item the order editor
    // lists afterwards.
    editor->putItem(std::nullopt, PracticeConfigurationItem::fromJson(
        {{"key", "k1"}, {"name", "Breath"}, {"summary", ""}, {"markdown", "Slowly"}}));
    await(editor->save());
    spinUntil([&] { return page->window()->findChild<CalendarContentEditor*>() != nullptr; });
    viewsSettled();
    // Checked only after the views have settled, because a closed view is not deleted at once.
    EXPECT_FALSE(editor);
    auto* order = page->window()->findChild<CalendarContentEditor*>();
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->items().size(), 1u);
    // Closing the order editor without confirming is what lets createContent() finish.
    AppPageRoute::of(order)->close();
    await(std::move(creating));
    viewsSettled();

    // A listed configuration renamed: the editor goes and the page's step ends.
    auto editing = page->editContent(PracticeConfiguration::fromJson(configuration));
    // The first editor is already gone here, so the search can only find the new one.
    editor = shownEditor();
    ASSERT_TRUE(editor);
    editor->nameField()->setText(QStringLiteral("Verses"));
    await(editor->save());
    await(std::move(editing));
    viewsSettled();
    EXPECT_FALSE(editor);
    EXPECT_EQ(service().requests("PUT", QStringLiteral("/api/practice/configurations/c1")).size(), 1);
    EXPECT_FALSE(page->controller().state().busy);
}

TEST_F(CalendarPageTest, ASucceededSaveNoLongerShowsTheEditorBusy) {
    const Json configuration{{"configurationId", "c1"}, {"name", "Mine"}, {"version", 1}, {"currentVersionNo", 1}};
    servePractice(Json{{"configurations", {{"c1", configuration}}}});
    const Json document{{"name", "Mine"}, {"items", {{{"key", "k"}, {"name", "N"}, {"summary", ""}, {"markdown", "M"}}}}};
    // Placed on its own and not opened by the page, so nothing closes it after the save and its
    // button can still be inspected.
    auto* editor = place(new PracticeConfigurationEditor(container(), PracticeConfiguration::fromJson(configuration),
                                                         PracticeConfigurationVersion::fromJson(document), false));
    await(editor->save());
    viewsSettled();
    auto* save = shown<QAbstractButton>(editor, QStringLiteral("configuration-save"));
    ASSERT_NE(save, nullptr);
    // The button has its ordinary label back and can be pressed again.
    EXPECT_EQ(save->text(), QStringLiteral("保存配置"));
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(CalendarPageTest, ImportsSendTheConfigurationAloneUnderAFreshKeyEachTime) {
    serveCalendar({{"enabled", true}});
    PracticeCalendarPage* page = openCalendarPage();
    QTemporaryDir folder;
    // The file is closed when the local QFile goes out of scope, so its content is written out
    // before an import reads it.
    const auto writeFile = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // defaultPlan is there to show that it is left out: the comparison of the request below
    // expects only name and items.
    const QString good =
        writeFile("good.json", R"({"name":"Poems","items":[{"name":"A"},{"name":"B"}],"defaultPlan":{"x":1}})");
    const QString list = writeFile("list.json", "[1,2]");
    const QString empty = writeFile("empty.json", "");
    const QString path = QStringLiteral("/api/practice/configurations/import-json");

    // One file is valid JSON but not an object, the other is not JSON at all. Both have to fail
    // before a request is sent, hence the count of 0.
    for (const QString& bad : {list, empty}) {
        fileDialogs().answers = {bad};
        await(page->import(false));
        EXPECT_TRUE(page->controller().state().error) << bad.toStdString();
        EXPECT_EQ(requestCount("POST", path), 0);
    }
    // Imports the same file twice, so that the two requests differ in nothing but their key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        fileDialogs().answers = {good};
        auto importing = page->import(false);
        spinUntil([&] { return page->window()->findChild<CalendarContentEditor*>() != nullptr; });
        auto* editor = page->window()->findChild<CalendarContentEditor*>();
        ASSERT_EQ(editor->items().size(), 2u);
        AppPageRoute::of(editor)->close();
        await(std::move(importing));
        // Lets the closed editor go before the next pass, whose search could otherwise find it
        // again.
        viewsSettled();
    }
    const QList<RecordedRequest> sent = service().requests("POST", path);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.first().json(), (Json{{"name", "Poems"}, {"items", {{{"name", "A"}}, {{"name", "B"}}}}}));
    // Unlike a repeated ending of a plan, each import is an action of its own; with a shared key
    // the second could be taken for a repeat of the first.
    EXPECT_NE(sent.first().header("Idempotency-Key"), sent.last().header("Idempotency-Key"));

    // A URL: trimmed, and a blank one sends nothing.
    service().setState("practice_import_urls", Json{{"https://example.test/c.json", {{"name", "Web"}, {"items", Json::array()}}}});
    // With true the page asks for a URL in a dialog, with false it asks for a file. The service
    // answers from the entry set just above, so no outside address is contacted.
    auto asking = page->import(true);
    AppDialogRoute* route = waitForRoute(QStringLiteral("calendar-input-dialog"));
    auto* field = route->page()->findChild<QLineEdit*>(QStringLiteral("calendar-input-field"));
    field->setText(QStringLiteral("   "));
    route->page()->findChild<QPushButton*>(QStringLiteral("calendar-dialog-confirm"))->click();
    // Gives a wrongly accepted input the chance to close the dialog before it is checked to be
    // open.
    runPendingEvents();
    EXPECT_TRUE(route->isVisible());
    field->setText(QStringLiteral("  https://example.test/c.json "));
    route->page()->findChild<QPushButton*>(QStringLiteral("calendar-dialog-confirm"))->click();
    spinUntil([&] { return page->window()->findChild<CalendarContentEditor*>() != nullptr; });
    AppPageRoute::of(page->window()->findChild<CalendarContentEditor*>())->close();
    await(std::move(asking));
    // The first request already has the trimmed address, which also shows that the blank input
    // sent none before it.
    EXPECT_EQ(service().requests("POST", QStringLiteral("/api/practice/configurations/import-url")).first().json(),
              (Json{{"url", "https://example.test/c.json"}}));
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

TEST_F(CalendarPageTest, AShortPageLeavesNothingToScrollInAWideOrNarrowWindow) {
    serveCalendar({{"plans", {calendarPlan("p1", "Seeds")}}});
    PracticeCalendarPage* page = openCalendarPage();
    // One window for each layout; the same page is resized, so the change from wide to narrow is
    // covered as well.
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        SCOPED_TRACE(size.width());
        page->window()->resize(size);
        viewsSettled();
        auto* area = page->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        // The maximum is the content's height beyond the viewport: 760 in 740 would give 20, while
        // content that fits gives 0.
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "content " << area->widget()->height() << " in "
                                                            << area->viewport()->height();
    }
}

}  // namespace
}  // namespace verdane::test
