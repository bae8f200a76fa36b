// The practice home's tick, the hub's plan and configuration writes, the
// configuration editor's creation and edit, and the poster's export, against
// the test service.
#include "features/practice/application/practice_home_timers.h"
#include "features/practice/application/practice_hub_actions.h"
#include "features/practice/application/practice_refresh_gate.h"
#include "features/practice/application/practice_plan_hooks.h"
#include "features/practice/presentation/pages/practice_achievements_page.h"
#include "features/practice/presentation/pages/practice_configuration_editor.h"
#include "features/practice/presentation/pages/practice_hub_page.h"
#include "features/practice/presentation/pages/practice_page_openers.h"
#include "features/practice/presentation/pages/practice_plan_editor.h"
#include "features/practice/presentation/pages/practice_poster_page.h"
#include "features/practice/presentation/widgets/practice_home_sliver.h"
#include "features/practice/presentation/widgets/practice_schedule_strip.h"

#include "core/error/platform_errors.h"
#include "core/localization/app_localizations.h"
#include "core/messages/feature_error.h"
#include "core/network/api/user_api_exception.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/share/share_canvas.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"
#include "tests/support/manual_timers.h"
#include "tests/support/qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QCoroSignal>
#include <QFile>
#include <QKeySequence>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTemporaryDir>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Drives the practice home, hub, editors and poster through their methods and widgets, then checks
// both what they show and which requests reached the test service. Tests in the main fixture own
// the time: they set now and, for ticks, advance the manual timers. Data is served first, the view
// is placed next, and the view's own first reads must have ended before a test takes a request
// count, because counts run from the start and are compared as differences. The tests of writes
// look at If-Match and Idempotency-Key headers and at the requests still pending, to tell a
// refused write from one whose answer was lost.
constexpr qint64 kHour = 3'600'000;

// A seed cycle without steps, version 1, with extra laid over it by top-level key. The version
// matters to the write tests, which expect it back in If-Match.
Json practicePlanJson(const char* id, const char* status, Json extra = Json::object()) {
    Json plan{{"planId", id},   {"type", "STANDARD"},           {"status", status},
              {"version", 1},   {"name", std::string("Plan ") + id}, {"createdAt", practiceViewsNow - 10 * kHour},
              {"standardMode", "SEED_CYCLE"}, {"steps", Json::array()}};
    plan.update(extra);
    return plan;
}

// Replaces the clock and the home's timers, so that time passes only when a test says so.
class PracticeHomeHubTest : public PracticeViewsTest {
protected:
    // Shared with the provider override, so advancing it here fires the timers the home itself has
    // set.
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();

    // Calls SignedInAppTest's SetUp directly and passes over the one in PracticeViewsTest, because
    // this fixture opens the app itself with its own overrides.
    void SetUp() override {
        SignedInAppTest::SetUp();
        // The clock reads the member now at each call and holds no copy, so assigning to now moves
        // the app's time at once.
        openApp({.signIn = QStringLiteral("u1"),
                 .overrides = {practiceClockProvider.overrideWithValue(std::make_shared<PracticeClock>([this] { return now; })),
                               practiceHomeTimersProvider.overrideWithValue(timers)}});
    }

    // Counts the plan reads since the service started counting, not since the last call. Take the
    // number before the step under test and compare with that.
    int planReads() const { return requestCount("GET", "/api/practice/plans"); }
};

// The first tick crosses the business midnight and must read the plans once; the second stays
// within the new day and must read nothing.
TEST_F(PracticeHomeHubTest, BusinessMidnightForcesOneRefreshAndPlainTicksReadNothing) {
    servePractice(Json{{"plans", {{"p1", practicePlanJson("p1", "ACTIVE")}}}});
    // Set before the sliver is made, so that the home takes 2 March as its current business day
    // and the change of day happens under the test's control.
    now = 1772467180000;  // 2026-03-02 23:59:40 at UTC+8 (15:59:40 UTC)
    auto* sliver = place(
        new PracticeHomeSliver(container(), PracticeType::standard, false, false, practicePageOpeners(container())));
    spinUntil([&] { return sliver->shown().activePlan.has_value(); });
    // A refresh joins one in flight (the sync after sign-in): those end before the clock moves.
    spinUntil([&] {
        return container().read(practiceRemotePlansProvider)->settled() &&
               !container().read(practiceRefreshGateProvider)->running();
    });
    viewsSettled();
    // Taken only after the reads in flight have ended; a late one would be counted as the refresh
    // this test waits for.
    const int before = planReads();
    ASSERT_EQ(timers->pendingDelays().size(), 1u);
    // The clock moves before the timer fires. The tick then sees 00:00:10 at UTC+8; with the two
    // lines swapped it would still see 23:59:40 and no new day.
    now += 30'000;  // past 16:00 UTC: a new business day in every device zone
    timers->advance(30s);
    spinUntil([&] { return planReads() == before + 1; });
    // Waiting for the first read would not notice a second one. Settling gives it time to arrive
    // before the exact count is checked.
    viewsSettled();
    EXPECT_EQ(planReads(), before + 1);
    // Now 00:00:40 on the same business day, so the tick passes without a read.
    now += 30'000;
    timers->advance(30s);
    viewsSettled();
    EXPECT_EQ(planReads(), before + 1);
}

TEST_F(PracticeHomeHubTest, TheMenuShowsPlansAndSettingsWithItsAmpersand) {
    servePractice(Json{{"plans", {{"p1", practicePlanJson("p1", "ACTIVE")}}}});
    window()->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* sliver = place(
        new PracticeHomeSliver(container(), PracticeType::standard, false, false, practicePageOpeners(container())));
    spinUntil([&] { return sliver->shown().activePlan.has_value(); });
    viewsSettled();
    QAbstractButton* manage = nullptr;
    // The menu is not opened in this test. Its entries must already exist, and they are looked up
    // among the application's widgets because they need not lie below the sliver.
    for (QWidget* each : QApplication::allWidgets()) {
        if (each->objectName() == QStringLiteral("practice-menu-manage")) {
            manage = qobject_cast<QAbstractButton*>(each);
        }
    }
    ASSERT_NE(manage, nullptr);
    // In a Qt button's text a single & marks a shortcut letter and is not shown, while && stands
    // for a real ampersand. So the accessible name has the plain sentence, and the text itself
    // must not yield a mnemonic.
    EXPECT_EQ(manage->accessibleName(), QStringLiteral("Plans & settings"));
    EXPECT_TRUE(QKeySequence::mnemonic(manage->text()).isEmpty()) << manage->text().toStdString();
    // The menu's own button: outlined, with its tune icon, and a full touch target.
    auto* menu = sliver->findChild<QPushButton*>(QStringLiteral("practice-home-menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), QStringLiteral("Plan"));
    EXPECT_EQ(menu->property("buttonRole").toString(), QStringLiteral("outlined"));
    EXPECT_FALSE(menu->icon().isNull());
    EXPECT_GE(menu->height(), 48);
}

TEST_F(PracticeHomeHubTest, TheOpenMenuShowsItsLongestEntryWholeInItsSetWidth) {
    servePractice(Json{{"plans", {{"p1", practicePlanJson("p1", "ACTIVE")}}}});
    window()->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* sliver = place(
        new PracticeHomeSliver(container(), PracticeType::standard, false, false, practicePageOpeners(container())));
    spinUntil([&] { return sliver->shown().activePlan.has_value(); });
    viewsSettled();
    auto* menu = sliver->findChild<QPushButton*>(QStringLiteral("practice-home-menu"));
    ASSERT_NE(menu, nullptr);
    menu->click();
    viewsSettled();
    QWidget* entry = nullptr;
    // Unlike the test above this one asks for isVisible too: an entry can exist while the menu is
    // closed, and only a shown one has the geometry checked below.
    for (QWidget* each : QApplication::allWidgets()) {
        if (each->objectName() == QStringLiteral("practice-menu-free-entry") && each->isVisible()) {
            entry = each;
        }
    }
    ASSERT_NE(entry, nullptr);
    auto* label = entry->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Free entry (does not complete an occurrence)"));
    // Every line of the text has room, and the entry lies inside the panel.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // Half of the text's one-line length has to fit the label's width, which keeps the text to
    // about two lines: 400 pixels of text need a label at least 200 wide.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()) / 2, label->width());
    // The entry's rectangle in the coordinates of its own window, the open panel. contains fails
    // as soon as one edge sticks out.
    const QRect inPanel(entry->mapTo(entry->window(), QPoint(0, 0)), entry->size());
    EXPECT_TRUE(entry->window()->rect().contains(inPanel)) << inPanel.y() << "+" << inPanel.height();
}

// Checks the two layouts at 1280 and 900 pixels, then the limit on the text's length in the narrow
// one.
TEST_F(PracticeHomeHubTest, TheItemEditorShowsItsPreviewBesideTheFormOnlyWhenWide) {
    const Json item{{"key", "k1"}, {"name", "Breath"}, {"summary", ""}, {"markdown", "Slowly"}};
    // Returns the first widget of that name that is visible relative to root. Widgets of the
    // hidden layout may exist as well, so the name alone does not prove that something is shown.
    // The cast gives both return statements the same type, which the deduced return type needs.
    const auto shownNamed = [](const QWidget* root, const char* key) {
        for (QWidget* each : root->findChildren<QWidget*>(QString::fromLatin1(key))) {
            if (each->isVisibleTo(root)) {
                return each;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    window(AppThemePreset::classicLight, {1280, 800});
    auto* wide = place(new PracticeItemEditor(PracticeConfigurationItem::fromJson(item), "k"));
    viewsSettled();
    ASSERT_TRUE(wide->wideMode());
    EXPECT_EQ(shownNamed(wide, "item-preview-toggle"), nullptr);
    ASSERT_NE(shownNamed(wide, "item-markdown"), nullptr);
    auto* preview = qobject_cast<QTextBrowser*>(shownNamed(wide, "item-markdown-preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->toPlainText().contains("Slowly"));
    wide->markdownField()->setPlainText(QStringLiteral("Deeply"));
    viewsSettled();
    // Looked up again, so the check does not depend on the old preview widget having survived the
    // edit.
    preview = qobject_cast<QTextBrowser*>(shownNamed(wide, "item-markdown-preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->toPlainText().contains("Deeply")) << "the preview follows the text";
    // The preview's left edge lies more than 300 pixels right of the field's: beside it, not below
    // it.
    EXPECT_GT(preview->mapTo(wide, QPoint()).x(), wide->markdownField()->mapTo(wide, QPoint()).x() + 300);

    window(AppThemePreset::classicLight, {900, 760});
    auto* narrow = place(new PracticeItemEditor(PracticeConfigurationItem::fromJson(item), "k"));
    viewsSettled();
    EXPECT_FALSE(narrow->wideMode());
    EXPECT_NE(shownNamed(narrow, "item-preview-toggle"), nullptr);
    EXPECT_EQ(shownNamed(narrow, "item-markdown-preview"), nullptr);

    // Past the limit the text keeps its first million characters.
    const QString line = QString(99, u'x') + QLatin1Char('\n');
    // 100 characters times 10'001 lines make 1'000'100, just 100 over the limit.
    const QString pasted = line.repeated(10'001);
    narrow->markdownField()->setPlainText(pasted);
    // The first million characters are exactly 10'000 whole lines. The text is cut at its end,
    // neither refused nor emptied.
    EXPECT_EQ(narrow->markdownField()->toPlainText(), pasted.left(1'000'000));
}

TEST_F(PracticeHomeHubTest, NameFieldsCountTheirCharacters) {
    auto* configuration = place(new PracticeConfigurationEditor(container(), std::nullopt, std::nullopt, false));
    auto* plan = place(new PracticePlanEditor(container(), PracticeType::standard, PracticePlan(practicePlanJson("p1", "DRAFT"))));
    viewsSettled();
    // Both editors follow one rule, so the same checks run over two pages; counter is the object
    // name of the label that goes with the field.
    const struct {
        QWidget* page;
        QLineEdit* field;
        const char* counter;
    } cases[]{{configuration, configuration->nameField(), "configuration-name-counter"},
              {plan, plan->findChild<QLineEdit*>(QStringLiteral("plan-editor-name")), "plan-editor-name-counter"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.counter);
        ASSERT_NE(each.field, nullptr);
        each.field->setText(QStringLiteral("Morning"));
        QLabel* counter = nullptr;
        // More than one label may carry the name; the loop keeps the last one visible within the
        // page.
        for (QLabel* label : each.page->findChildren<QLabel*>(QString::fromLatin1(each.counter))) {
            counter = label->isVisibleTo(each.page) ? label : counter;
        }
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(counter->text(), QStringLiteral("7/150"));
        // 200 characters go in and the counter stops at 150/150: the field cuts the text at its
        // limit, and the counter shows what was kept, not what was offered.
        each.field->setText(QString(200, u'a'));
        EXPECT_EQ(counter->text(), QStringLiteral("150/150"));
    }
}

TEST_F(PracticeHomeHubTest, AReturnToTheForegroundRefreshesOnlyAfterThirtySeconds) {
    servePractice(Json{{"plans", {{"p1", practicePlanJson("p1", "ACTIVE")}}}});
    auto* sliver = place(
        new PracticeHomeSliver(container(), PracticeType::standard, false, false, practicePageOpeners(container())));
    // An explicit refresh fixes the moment from which the thirty seconds count.
    ASSERT_TRUE(await(refreshPracticeHome(container(), false)));
    viewsSettled();
    const int before = planReads();
    now += 10'000;
    sliver->updateTime(true);
    viewsSettled();
    EXPECT_EQ(planReads(), before);
    // 10 + 21 = 31 seconds after the refresh, but only 21 after the first return. The read
    // therefore also shows that a return which refreshed nothing does not start the wait again.
    now += 21'000;
    sliver->updateTime(true);
    spinUntil([&] { return planReads() == before + 1; });
}

// The list of all occurrences opens as a route of its own and can outlive the strip that opened
// it. A choice made there afterwards must not call the strip's open.
TEST_F(PracticeHomeHubTest, AStripChoiceAfterTheStripIsGoneOpensNothing) {
    std::vector<PracticeOccurrence> occurrences;
    for (int i = 1; i <= 3; ++i) {
        occurrences.emplace_back(Json{{"occurrenceId", "o" + std::to_string(i)}, {"stepNo", i}});
    }
    int opened = 0;
    // open holds a reference to the local counter, so any call through it would show up in opened.
    auto* strip = place(new PracticeScheduleStrip({.label = "接下来",
                                                   .occurrences = occurrences,
                                                   .now = now,
                                                   .open = [&opened](const PracticeOccurrence&) { ++opened; },
                                                   .alignmentCount = 3}),
                        0);
    strip->showAll();
    AppDialogRoute* route = waitForRoute(QStringLiteral("practice-schedule-list-next"));
    // Deletes the strip while its list is still open; the click below goes to the route, which is
    // still alive.
    delete strip;
    click(route->page()->findChild<QAbstractButton*>(QStringLiteral("practice-schedule-choice-o2")));
    viewsSettled();
    EXPECT_EQ(opened, 0);
}

// Two refusals that send no activation: one found by asking the service whether a plan runs, one
// found in the plan's own times.
TEST_F(PracticeHomeHubTest, AStartIsRefusedWhileAnotherPlanRunsAndTheHubReadsAgain) {
    servePractice(Json{{"plans",
                        {{"run", practicePlanJson("run", "ACTIVE")},
                         {"draft", practicePlanJson("draft", "DRAFT", {{"scheduledAt", {practiceViewsNow}}})}}}});
    auto* hub = place(new PracticeHubPage(container(), PracticeType::standard));
    // The hub's first reads end before the start, so that the start's check does not join them.
    ASSERT_TRUE(spinUntil([&] {
        return container().read(practiceRemoteExecutionProvider)->settled() &&
               container().read(practiceRemotePlansProvider)->settled();
    }));
    const PracticePlan draft(practicePlanJson("draft", "DRAFT", {{"scheduledAt", {practiceViewsNow}}}));
    // A baseline taken after the hub's first reads, since those ask for the same status.
    const int executionReads = requestCount("GET", "/api/practice/plans/execution-status");
    // startPlan does not throw: it keeps the failure in lastError, where the hub can show it, and
    // is no longer busy when it ends.
    await(hub->startPlan(draft));
    ASSERT_TRUE(hub->lastError());
    // An exception_ptr can only be read by throwing it again. An error of another type is not
    // caught here and fails the test.
    try {
        std::rethrow_exception(hub->lastError());
    } catch (const UserApiException& error) {
        EXPECT_EQ(error.errorCode(), QStringLiteral("PRACTICE_ACTIVE_PLAN_EXISTS"));
    }
    EXPECT_FALSE(hub->busy());
    // The running plan was found by the check before the start, so the activation was never sent.
    EXPECT_EQ(requestCount("POST", "/api/practice/plans/draft/activate"), 0);
    // One read for the check before the start, one more as the hub reads again after the refusal.
    EXPECT_TRUE(spinUntil([&] { return requestCount("GET", "/api/practice/plans/execution-status") == executionReads + 2; }));

    // Times closer than 75 minutes in a daily plan stop the start before any request.
    const PracticePlan close(practicePlanJson(
        "close", "DRAFT", {{"scheduleMode", "DAILY"}, {"scheduledAt", {practiceViewsNow, practiceViewsNow + kHour}}}));
    // Lets the reads after the first refusal end, so they are not counted against the second
    // start.
    viewsSettled();
    const int statusReads = requestCount("GET", "/api/practice/plans/execution-status");
    await(hub->startPlan(close));
    ASSERT_TRUE(hub->lastError());
    // Both sides go through featureError with the hub's own texts, so the comparison holds in
    // whatever language the hub uses.
    EXPECT_EQ(featureError(AppLocalizations::of(hub), hub->lastError()),
              featureError(AppLocalizations::of(hub), QStringLiteral("相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔")));
    EXPECT_EQ(requestCount("GET", "/api/practice/plans/execution-status"), statusReads);
}

// The hub makes its rows anew after every change: a plain change keeps where the user had scrolled to and the
// focused control, a failed action brings its error line at the top into view.
TEST_F(PracticeHomeHubTest, ARebuiltHubKeepsItsScrollOffsetAndShowsAFailure) {
    Json plans = Json::object();
    // Fourteen drafts make the list clearly taller than the 600 pixel window, so there is
    // something to scroll.
    for (int i = 0; i < 14; ++i) {
        const std::string id = "d" + std::to_string(i);
        plans[id] = practicePlanJson(id.c_str(), "DRAFT", {{"scheduledAt", {practiceViewsNow}}});
    }
    servePractice(Json{{"plans", plans}});
    window(AppThemePreset::classicLight, {900, 600});
    auto* hub = place(new PracticeHubPage(container(), PracticeType::standard));
    window_->show();
    ASSERT_TRUE(spinUntil([&] {
        return container().read(practiceRemotePlansProvider)->settled() &&
               container().read(practiceRemoteExecutionProvider)->settled();
    }));
    viewsSettled();
    runPendingEvents();
    QScrollBar* bar = hub->scrollArea()->verticalScrollBar();
    // A range above 200 puts the middle at 100 or more, far enough from the top that a jump back
    // to 0 could not pass for the kept offset.
    ASSERT_GT(bar->maximum(), 200);
    const int offset = bar->maximum() / 2;
    bar->setValue(offset);

    // A locale change makes the hub build its rows again without any change in the data, which is
    // the plain change meant here.
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(hub, &change);
    runPendingEvents();
    EXPECT_EQ(bar->value(), offset);

    const PracticePlan close(practicePlanJson(
        "close", "DRAFT", {{"scheduleMode", "DAILY"}, {"scheduledAt", {practiceViewsNow, practiceViewsNow + kHour}}}));
    // The two times are one hour apart, less than the 75 minutes required, so this start fails
    // without the service having any part in it.
    await(hub->startPlan(close));
    ASSERT_TRUE(hub->lastError());
    runPendingEvents();
    auto* error = hub->findChild<QWidget*>(QStringLiteral("practice-hub-error"));
    ASSERT_NE(error, nullptr);
    // Measured in viewport coordinates: the whole error line has to lie in the part of the list
    // now on screen, although the list stood at its middle before.
    const QRect inViewport(error->mapTo(hub->scrollArea()->viewport(), QPoint()), error->size());
    EXPECT_TRUE(hub->scrollArea()->viewport()->rect().contains(inViewport)) << inViewport.y();
}

TEST_F(PracticeHomeHubTest, TheSeedSectionOpensUnderAHeaderWhoseArrowFollowsIt) {
    servePractice(Json{{"plans", Json::object()}});
    window(AppThemePreset::classicLight, {900, 600});
    auto* hub = place(new PracticeHubPage(container(), PracticeType::standard));
    window_->show();
    viewsSettled();
    runPendingEvents();
    auto* header = hub->findChild<QPushButton*>(QStringLiteral("practice-hub-seeds"));
    ASSERT_NE(header, nullptr);
    auto* arrow = header->findChild<QLabel*>(QStringLiteral("practice-hub-seeds-arrow"));
    ASSERT_NE(arrow, nullptr);
    // The pointers to seed and arrow are used across both clicks, so the section has to show and
    // hide its widgets; making them anew would leave these pointers dangling.
    auto* firstSeed = hub->findChild<QPushButton*>(QStringLiteral("practice-hub-seed-1"));
    ASSERT_NE(firstSeed, nullptr);
    EXPECT_FALSE(firstSeed->isVisible());
    // The closed arrow's picture is the measure for both steps: the open one must differ from it,
    // and closing must bring back the same pixels.
    const QImage closed = arrow->pixmap().toImage();
    EXPECT_FALSE(closed.isNull());
    header->click();
    runPendingEvents();
    EXPECT_TRUE(firstSeed->isVisible());
    EXPECT_NE(arrow->pixmap().toImage(), closed) << "the arrow turns when the section opens";
    header->click();
    runPendingEvents();
    EXPECT_FALSE(firstSeed->isVisible());
    EXPECT_EQ(arrow->pixmap().toImage(), closed);
}

TEST_F(PracticeHomeHubTest, AStartActivatesThePlanAndACancelEndsIt) {
    servePractice(Json{{"plans", {{"draft", practicePlanJson("draft", "DRAFT", {{"scheduledAt", {practiceViewsNow}}})}}}});
    await(startPracticePlan(container(), PracticePlan(practicePlanJson("draft", "DRAFT", {{"scheduledAt", {practiceViewsNow}}}))));
    EXPECT_EQ(servedPractice()["plans"]["draft"]["status"], "ACTIVE");
    const QList<RecordedRequest> activations = service().requests("POST", "/api/practice/plans/draft/activate");
    ASSERT_EQ(activations.size(), 1);
    // The plan was built with version 1, and the activation sends that as its precondition.
    EXPECT_EQ(activations[0].header("If-Match"), QByteArray("1"));
    // The cancel starts from the plan as the service now holds it, so it carries the status and
    // version the activation left, not those of the draft.
    await(cancelPracticePlan(container(), PracticePlan(servedPractice()["plans"]["draft"])));
    EXPECT_EQ(servedPractice()["plans"]["draft"]["status"], "CANCELED");
}

// The id "c/1" holds a slash on purpose: unencoded it would split into two path segments, so the
// requests must say c%2F1.
TEST_F(PracticeHomeHubTest, AConfigurationAPlanUsesCannotBeDeletedButCanBeArchived) {
    const Json configuration{{"configurationId", "c/1"}, {"name", "Mine"}, {"version", 3}, {"archived", false}};
    // Plan "p" names version "v1", and "v1" names configuration "c/1". This chain is what puts the
    // configuration in use; without the version the delete would not be refused.
    servePractice(Json{{"configurations", {{"c/1", configuration}}},
                       {"versions", {{"v1", {{"configurationId", "c/1"}, {"configurationVersionId", "v1"}}}}},
                       {"plans", {{"p", practicePlanJson("p", "ACTIVE", {{"configurationVersionId", "v1"}})}}}});
    try {
        await(deletePracticeConfiguration(container(), PracticeConfiguration::fromJson(configuration)));
        // Reached only if the delete returned normally, which would otherwise pass unnoticed.
        ADD_FAILURE() << "deleted";
    } catch (const UserApiException& error) {
        EXPECT_EQ(error.errorCode(), QStringLiteral("PRACTICE_CONFIGURATION_IN_USE"));
    }
    const QList<RecordedRequest> deletes = service().requests("DELETE", "/api/practice/configurations/c%2F1");
    ASSERT_EQ(deletes.size(), 1);  // one encoded path segment
    EXPECT_EQ(deletes[0].header("If-Match"), QByteArray("3"));
    EXPECT_FALSE(deletes[0].hasHeader("Idempotency-Key"));
    await(archivePracticeConfiguration(container(), PracticeConfiguration::fromJson(configuration)));
    EXPECT_EQ(servedPractice()["configurations"]["c/1"]["archived"], true);
    EXPECT_EQ(service().requests("PUT", "/api/practice/configurations/c%2F1/archive").last().query, "archived=true");
}

// The hub's own sentences, and the refusal to delete a configuration in use, in each language.
TEST_F(PracticeHomeHubTest, TheHubSpeaksTheUsersLanguageAlsoWhenADeleteIsRefused) {
    struct Case {
        QLocale locale;
        QString introduction;
        QString startSubtitle;
        QString inUse;
    };
    const std::vector<Case> cases{
        {QLocale(QLocale::Chinese, QLocale::China),
         QStringLiteral("管理计划、学习内容与提醒。首页开关不影响正在执行的计划。"),
         QStringLiteral("开始后将按提醒设置安排通知。Android 会在重启、升级或时间变更后恢复有效提醒；可在“练习提醒”关闭。"),
         QStringLiteral("已有计划使用此配置，可以归档但不能删除，历史内容仍会保留。")},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
         QStringLiteral("管理計劃、學習內容與提醒。首頁開關不影響正在執行的計劃。"),
         QStringLiteral("開始後將依提醒設定安排通知。Android 會在重啟、升級或時間變更後恢復有效提醒；可在「練習提醒」關閉。"),
         QStringLiteral("已有計劃使用此設定，可以封存但不能刪除，歷史內容仍會保留。")},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("Manage plans, learning content and reminders. The home switch does not stop your active plan."),
         QStringLiteral("Starting schedules notifications according to your reminder settings. Android restores active "
                        "reminders after a restart, update or time change. You can turn them off in Practice reminders."),
         QStringLiteral("A plan uses this configuration. Archive it instead of deleting it so its history remains "
                        "available.")},
    };
    const Json configuration{{"configurationId", "c1"}, {"name", "Mine"}, {"version", 1}, {"archived", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Served again in each round, so the languages start from the same configuration, version
        // and plan.
        servePractice(Json{{"configurations", {{"c1", configuration}}},
                           {"versions", {{"v1", {{"configurationId", "c1"}, {"configurationVersionId", "v1"}}}}},
                           {"plans", {{"p", practicePlanJson("p", "ACTIVE", {{"configurationVersionId", "v1"}})}}}});
        // The locale is set before the hub is made, so its first build already uses that language.
        window()->setLocale(c.locale);
        auto* hub = place(new PracticeHubPage(container(), PracticeType::custom));
        viewsSettled();
        EXPECT_TRUE(shownTexts(hub).contains(c.introduction));
        ProviderContainer* app = &container();
        // execute runs the delete and keeps its exception in lastError, from which the hub's error
        // label gets its sentence.
        await(hub->execute([app, configuration] { return deletePracticeConfiguration(*app, PracticeConfiguration::fromJson(configuration)); }));
        ASSERT_TRUE(hub->lastError());
        viewsSettled();
        auto* error = hub->findChild<QLabel*>(QStringLiteral("practice-hub-error"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text(), c.inUse);

        // A draft plan's start action explains what starting does.
        const PracticePlan draft(practicePlanJson("d", "DRAFT", {{"scheduledAt", {practiceViewsNow}}}));
        // Not awaited yet: the task ends with the dialog. It is awaited at the end of the round,
        // so no dialog of one language is still open in the next.
        auto choosing = hub->planActions(draft);
        AppDialogRoute* route = waitForRoute(QStringLiteral("plan-action-start"));
        ASSERT_NE(route, nullptr);
        EXPECT_TRUE(shownTexts(route).contains(c.startSubtitle)) << shownTexts(route).join(" | ").toStdString();
        dismissAppDialog(route->page());
        await(std::move(choosing));
    }
}

TEST_F(PracticeHomeHubTest, ThePasteDialogsTextBoxFillsItsPanelInsideItsPadding) {
    servePractice(Json::object());
    struct Case {
        QSize window;
        int panelWidth;  // 560 at most, 40 from either side of the window
    };
    // The rule in numbers: 1280 - 80 = 1200 and 700 - 80 = 620 are both capped at 560, while 480 -
    // 80 = 400 lies below the cap.
    for (const Case& c : {Case{{1280, 800}, 560}, Case{{700, 800}, 560}, Case{{480, 800}, 400}}) {
        SCOPED_TRACE(c.window.width());
        window(AppThemePreset::classicLight, c.window);
        auto* hub = place(new PracticeHubPage(container(), PracticeType::custom));
        viewsSettled();
        auto asking = askPracticeImportText(hub, QStringLiteral("json"));
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-import-dialog"));
        ASSERT_NE(route, nullptr);
        viewsSettled();
        auto* dialog = route->findChild<AppAdaptiveAlertDialog*>(QStringLiteral("practice-import-dialog"));
        auto* field = route->findChild<QPlainTextEdit*>(QStringLiteral("practice-import-text"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(field, nullptr);
        QWidget* panel = dialog->panel();
        EXPECT_EQ(panel->width(), c.panelWidth);
        const QRect box(field->mapTo(panel, QPoint()), field->size());
        EXPECT_TRUE(panel->rect().contains(box)) << box.x() << "+" << box.width() << " in " << panel->width();
        // QRect::right is left + width - 1, hence the extra 1. A box from 24 with width 512 in a
        // panel of 560 ends at 535, and 560 - 535 - 1 gives 24 again.
        EXPECT_EQ(box.left(), panel->width() - box.right() - 1) << "as far from the right edge as from the left";
        route->reject();
        // A dismissed dialog answers nullopt, which differs from an empty text; awaiting it also
        // ends the task before the next window.
        EXPECT_EQ(await(std::move(asking)), std::nullopt);
    }
}

// The same text is imported twice on purpose. If the request key came from the content, the second
// import would look like a repeat of the first and make no configuration of its own.
TEST_F(PracticeHomeHubTest, EachImportIsItsOwnRequest) {
    servePractice(Json::object());
    const AppLocalizations texts = AppLocalizations::of(window());
    const QString text = QStringLiteral(R"({"schemaVersion":1,"name":"Pasted","items":[]})");
    await(sendPracticeConfigurationImport(container(), texts, "json", text));
    await(sendPracticeConfigurationImport(container(), texts, "json", text));
    await(sendPracticeConfigurationImport(container(), texts, "file", text));
    const QList<RecordedRequest> pasted = service().requests("POST", "/api/practice/configurations/import-json");
    ASSERT_EQ(pasted.size(), 2);
    EXPECT_NE(pasted[0].header("Idempotency-Key"), pasted[1].header("Idempotency-Key"));
    EXPECT_EQ(pasted[0].json(), Json::parse(text.toStdString()));  // the document itself
    const QList<RecordedRequest> files = service().requests("POST", "/api/practice/configurations/import-file");
    ASSERT_EQ(files.size(), 1);
    ASSERT_EQ(files[0].parts.size(), 1);
    EXPECT_EQ(files[0].parts[0].filename, "practice.json");
    // Two pasted imports and one sent as a file, each with its own configuration.
    EXPECT_EQ(servedPractice()["configurations"].size(), 3u);
    EXPECT_TRUE(await(practicePendingRequests(container())).empty());
    // A document that is not version 1 sends nothing.
    EXPECT_THROW(await(sendPracticeConfigurationImport(container(), texts, "json", R"({"schemaVersion":2,"items":[]})")),
                 FormatException);
    // Still two: the document with schemaVersion 2 was stopped before a request was made.
    EXPECT_EQ(service().requests("POST", "/api/practice/configurations/import-json").size(), 2);
}

TEST_F(PracticeHomeHubTest, APickedFileIsSentAsItsBytesAndABrokenOneNotAtAll) {
    servePractice(Json::object());
    QTemporaryDir folder;
    // Writes a file and queues its path as the answer to a file dialog. The file is closed when
    // the function returns, so its bytes are on disk before the import reads them. Each import
    // uses one queued answer, so call pick right before it.
    const auto pick = [&](const char* name, const QByteArray& content) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        fileDialogs().answers.append(file.fileName());
    };
    // Non-ASCII and four-byte text, a mark at the start dropped, one inside kept.
    const QByteArray text = "{\"schemaVersion\":1,\"name\":\"晨间 🙂 \xEF\xBB\xBF\",\"items\":[]}";
    pick("marked.json", "\xEF\xBB\xBF" + text);
    await(importPracticeConfiguration(window(), container(), "file"));
    const QList<RecordedRequest> sent = service().requests("POST", "/api/practice/configurations/import-file");
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(sent[0].parts.size(), 1);
    // The bytes are compared, not the parsed text: only the leading mark is gone, and the one
    // inside the name and the four-byte character came through unchanged.
    EXPECT_EQ(sent[0].parts[0].content, text);
    EXPECT_TRUE(await(practicePendingRequests(container())).empty());

    // In broken.json the bytes E6 99 begin a three-byte UTF-8 character that the closing quote
    // cuts short. The empty file fails with a message of its own, not as bad JSON.
    const struct {
        const char* name;
        QByteArray content;
        const char* message;
    } refused[] = {
        {"broken.json", "{\"schemaVersion\":1,\"name\":\"\xE6\x99\",\"items\":[]}", "Unexpected extension byte"},
        {"empty.json", "", "配置文件不能为空"},
    };
    for (const auto& file : refused) {
        pick(file.name, file.content);
        try {
            await(importPracticeConfiguration(window(), container(), "file"));
            ADD_FAILURE() << file.name;
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), QString::fromUtf8(file.message)) << file.name;
        }
    }
    // Only a mark: no text, which is no JSON document.
    pick("mark-only.json", "\xEF\xBB\xBF");
    EXPECT_THROW(await(importPracticeConfiguration(window(), container(), "file")), FormatException);
    // Still only the first file's request: the three refused files sent nothing, and the next
    // check finds nothing left to resend either.
    EXPECT_EQ(service().requests("POST", "/api/practice/configurations/import-file").size(), 1);
    EXPECT_TRUE(await(practicePendingRequests(container())).empty());
}

TEST_F(PracticeHomeHubTest, ALostCreationIsResentUnchangedAndMakesOneConfiguration) {
    servePractice(Json::object());
    // Loses one answer after the service has received the request. The editor then cannot know
    // whether its creation took effect.
    service().setState("practice_faults", Json{{"dropAnswers", 1}});
    auto* editor = place(new PracticeConfigurationEditor(container(), std::nullopt, std::nullopt, false));
    editor->putItem(std::nullopt, PracticeConfigurationItem::fromJson(
        {{"key", "k1"}, {"name", "Breath"}, {"summary", ""}, {"markdown", "Slowly"}}));
    await(editor->save());
    // After a lost answer the request is pinned and the form locked, because a changed body under
    // the same key would no longer be the same request.
    ASSERT_TRUE(editor->pinned());
    EXPECT_FALSE(editor->editable());
    editor->nameField()->setText("Changed while locked");  // the pinned body is what is sent again
    await(editor->save());
    const QList<RecordedRequest> sent = service().requests("POST", "/api/practice/configurations/import-json");
    ASSERT_EQ(sent.size(), 2);
    // The same key and the same bytes let the service recognise the repeat, which is why two
    // requests leave one configuration.
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(servedPractice()["configurations"].size(), 1u);
    EXPECT_TRUE(await(practicePendingRequests(container())).empty());
}

TEST_F(PracticeHomeHubTest, ACreationRefusedForItsContentUnlocksWithANewRequestId) {
    servePractice(Json::object());
    // The script answers once with 422, so the second save below reaches the service's normal
    // handling.
    service().script({.method = "POST", .path = "/api/practice/configurations/import-json", .times = 1, .status = 422,
                      .envelope = Envelope{.code = 422, .message = "invalid", .errorCode = "PRACTICE_CONFIGURATION_INVALID"}});
    auto* editor = place(new PracticeConfigurationEditor(container(), std::nullopt, std::nullopt, false));
    editor->putItem(std::nullopt, PracticeConfigurationItem::fromJson(
        {{"key", "k1"}, {"name", "Breath"}, {"summary", ""}, {"markdown", "Slowly"}}));
    // Kept for comparison. A refusal is a definite answer, unlike a lost one: nothing was created,
    // so the editor may unlock, and the changed content has to go out under a new id.
    const QString first = editor->requestId();
    await(editor->save());
    EXPECT_FALSE(editor->pinned());
    EXPECT_TRUE(editor->editable());
    EXPECT_NE(editor->requestId(), first);
    EXPECT_TRUE(await(practicePendingRequests(container())).empty());
    await(editor->save());
    EXPECT_EQ(servedPractice()["configurations"].size(), 1u);
}

TEST_F(PracticeHomeHubTest, AnEditAfterAVersionConflictSavesOnTheCurrentVersion) {
    const Json configuration{{"configurationId", "c1"}, {"name", "Mine"}, {"version", 1}, {"currentVersionNo", 1}};
    // The service already holds version 2 while the editor below is opened on version 1, as after
    // an edit made elsewhere.
    Json changedElsewhere = configuration;
    changedElsewhere["version"] = 2;
    servePractice(Json{{"configurations", {{"c1", changedElsewhere}}}});
    const Json document{{"name", "Mine"}, {"items", {{{"key", "k"}, {"name", "N"}, {"summary", ""}, {"markdown", "M"}}}}};
    auto* editor = place(new PracticeConfigurationEditor(container(), PracticeConfiguration::fromJson(configuration),
                                                         PracticeConfigurationVersion::fromJson(document), false));
    // This save fails on the version. The editor reports it and takes over version 2, so the user
    // can save again without opening the page anew.
    await(editor->save());
    EXPECT_EQ(editor->version(), 2);
    EXPECT_FALSE(editor->errorText().isEmpty());
    await(editor->save());
    const QList<RecordedRequest> puts = service().requests("PUT", "/api/practice/configurations/c1");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(puts[1].header("If-Match"), QByteArray("2"));
    // Up by one from the 1 served, though two saves were sent: only the second made a new version.
    EXPECT_EQ(servedPractice()["configurations"]["c1"]["currentVersionNo"], 2);
}

TEST_F(PracticeHomeHubTest, AnUnconfirmedRequestIsResentFromTheHub) {
    servePractice(Json::object());
    service().setState("practice_faults", Json{{"dropAnswers", 1}});
    const AppLocalizations texts = AppLocalizations::of(window());
    // The caller gets an error, yet the service may have done the work, so the request stays on
    // the pending list and can be sent again.
    EXPECT_ANY_THROW(await(sendPracticeConfigurationImport(container(), texts, "json",
                                                           R"({"schemaVersion":1,"name":"Lost","items":[]})")));
    const std::vector<Json> pending = await(practicePendingRequests(container()));
    ASSERT_EQ(pending.size(), 1u);
    // Resends the request as it was stored. That one configuration exists afterwards shows that it
    // was not taken for a second import.
    await(resumePracticeRequest(container(), pending[0]));
    EXPECT_TRUE(await(practicePendingRequests(container())).empty());
    EXPECT_EQ(servedPractice()["configurations"].size(), 1u);
}

TEST_F(PracticeHomeHubTest, ThePostersInvitationSpeaksTheUsersLanguage) {
    const std::vector<std::pair<QLocale, QString>> cases{
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("我在 Verdane App 等你！")},
        {QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan), QStringLiteral("我在 Verdane App 等你！")},
        {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Join me on Verdane!")},
    };
    for (const auto& [locale, invitation] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        window()->setLocale(locale);
        // No achievements are passed here; only the invitation line is checked, and it must follow
        // the window's locale, not the data.
        auto* poster = place(new PracticePosterPage(container(), {.planName = "Morning",
                                                                  .invitationUrl = "https://verdane.app/?invitationCode=AB12C3",
                                                                  .displayName = "u1",
                                                                  .periodLabel = "This month",
                                                                  .isCurrentOwner = [] { return true; },
                                                                  .rangeStart = practiceViewsNow - 7 * 24 * kHour,
                                                                  .rangeEnd = practiceViewsNow,
                                                                  .showStreak = true}));
        viewsSettled();
        ASSERT_NE(poster->canvas(), nullptr);
        QStringList texts;
        // The poster lives in its share canvas, a window of its own.
        for (auto* label : poster->canvas()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        EXPECT_TRUE(texts.contains(invitation)) << texts.join(u'|').toStdString();
        // Removed before the next round, so a poster in the earlier language does not live on
        // through the next change of locale.
        delete poster;
    }
}

// Waits for the action's signal, then fails. The pointer is taken by value, so the coroutine keeps
// its own copy while suspended; if the action is already gone it does not wait and fails at once.
QCoro::Task<QString> readAfterGate(QPointer<QAction> gate) {
    if (gate) {
        auto opening = qCoro(gate.data(), &QAction::triggered);
        co_await std::move(opening);
    }
    throw StateError(QStringLiteral("邀请码暂不可用"));
}

// The invitation code read fails only when the gate is triggered, so the page stays preparing meanwhile.
class PracticePosterPreparingTest : public PracticeViewsTest {
protected:
    // Made together with the fixture object, so it exists by the time the overrides ask for it.
    // The QPointer does not own it, hence the delete in TearDown.
    QPointer<QAction> gate = new QAction;
    // The lambda holds a copy of the pointer and only passes it on. It is not a coroutine itself,
    // so nothing in the suspended read refers to its captures.
    std::vector<ProviderOverride> extraOverrides() override {
        return {practiceInvitationCodeProvider.overrideWithValue(std::make_shared<PracticeInvitationCodeReader>(
            [held = gate](ProviderContainer&) { return readAfterGate(held); }))};
    }
    void TearDown() override {
        delete gate.data();
        PracticeViewsTest::TearDown();
    }
};

// Follows the button through three states: ready, preparing with a ring while the gate is closed,
// and ready again after the failure.
TEST_F(PracticePosterPreparingTest, ThePosterButtonTurnsARingInsteadOfItsIconWhilePreparing) {
    servePractice(Json{{"plans", {{"p1", practicePlanJson("p1", "ACTIVE")}}}});
    window(AppThemePreset::classicLight, {900, 900});
    auto* page = place(new PracticeAchievementsPage(container(), PracticeType::standard, std::nullopt));
    // Searches anew at each call, so the checks look at the button shown now, even if the page has
    // made its rows again since the last one.
    const auto button = [page] { return page->findChild<QPushButton*>(QStringLiteral("achievements-poster")); };
    // The downloaded history shows the plan, and with it the poster button.
    ASSERT_TRUE(spinUntil([&] { return button() != nullptr; }));
    viewsSettled();
    EXPECT_EQ(button()->findChild<QWidget*>(QStringLiteral("achievements-poster-progress")), nullptr);
    // Starts the poster without awaiting it. The code read is now held at the gate, so the
    // preparing state lasts until the trigger below.
    auto preparing = page->poster();
    runPendingEvents();
    ASSERT_NE(button(), nullptr);
    EXPECT_FALSE(button()->isEnabled());
    auto* ring = button()->findChild<QWidget*>(QStringLiteral("achievements-poster-progress"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->size(), QSize(18, 18));
    // The ring's geometry is in its parent's coordinates and is compared with the button's own
    // rectangle, so it must not stick out.
    EXPECT_TRUE(button()->rect().contains(ring->geometry()));
    // Resumes the waiting read, which then throws. Awaiting the poster before this would not end,
    // as nothing else opens the gate.
    gate->trigger();
    // A code that cannot be read opens no poster and gives the button back.
    await(std::move(preparing));
    runPendingEvents();
    ASSERT_NE(button(), nullptr);
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(button()->findChild<QWidget*>(QStringLiteral("achievements-poster-progress")), nullptr);
}

TEST_F(PracticeHomeHubTest, ThePosterExportsAPngTwiceItsWidth) {
    QTemporaryDir folder;
    const QString path = folder.filePath("poster.png");
    // Sets the answer for the save dialog before the export asks for it; the path lies in the
    // temporary folder, which is removed with the test.
    fileDialogs().answers = {path};
    PracticeAchievements achievements;
    achievements.recorded = 4;
    achievements.onTime = 3;
    auto* poster = place(new PracticePosterPage(container(), {.planName = "Morning",
                                                              .invitationUrl = "https://verdane.app/?invitationCode=AB12C3",
                                                              .displayName = "u1",
                                                              .periodLabel = "本月",
                                                              .isCurrentOwner = [] { return true; },
                                                              .achievements = achievements,
                                                              .rangeStart = practiceViewsNow - 7 * 24 * kHour,
                                                              .rangeEnd = practiceViewsNow,
                                                              .showStreak = true}));
    viewsSettled();
    // Checked first, so that a poster not yet ready to export is told apart from a failed export.
    ASSERT_TRUE(poster->canExport());
    await(poster->exportPng());
    // Reads the file back from disk; QImage is null if it is absent or no image. The width of 1080
    // is twice a poster width of 540.
    const QImage written(path);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.width(), 1080);
}

}  // namespace
}  // namespace verdane::test
