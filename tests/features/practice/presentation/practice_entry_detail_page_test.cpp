// The practice entry detail page on the Parts' edge cases: what a queued, a
// void, a calendar-slot and a free entry offer; the stored copy offline; a
// refusal that removes the entry; the correction window; the exact requests
// of its changes; and the commitment page's way to it.
#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/practice/application/practice_entry_composer_controller.h"
#include "features/practice/domain/practice_repository.h"
#include "features/practice/presentation/pages/practice_entry_detail_items.h"
#include "features/practice/presentation/pages/practice_entry_detail_page.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "features/verdane/presentation/pages/commitment_detail_page.h"
#include "features/verdane/presentation/widgets/action_card.h"
#include "core/localization/date_formatting.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

namespace verdane::test {
namespace practice_detail_page_test {
namespace {

// Drives the detail page of a practice entry against a scripted service that records its requests.
// A test puts JSON records into the service, opens the page, spins the event loop until the
// controller's state is at rest, then compares the model's rows, the option labels and the
// requests sent. Where a change asks through a dialog, the test first queues a zero timer that
// will answer it and then awaits the change, since the awaited call ends only after the dialog was
// answered. The service, container and queue come from the base fixture and are shared by every
// page a test opens, so what an earlier page stored is still there for a later one.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kDay = 86'400'000;
constexpr qint64 kDayMs = kDay;
constexpr qint64 kNowMs = practiceViewsNow;

// The id reappears in the title, in the name of the row's detach button and in the path of the
// detach request, so one id is enough to follow a record through a test.
Json detailAction(const char* id, const char* entryId) {
    return Json{{"actionId", id},     {"userId", "u1"},       {"title", std::string("行为 ") + id},
                {"timestamp", kNowMs}, {"createdAt", kNowMs}, {"type", "POSITIVE"},
                {"seedIds", {1}},      {"practiceEntryId", entryId}};
}
// Used both nested in an entry and alone through CommitmentEntity::fromJson, so it has to stay a
// record that parses by itself. Pending, with its deadline a day ahead.
Json detailCommitment(const char* id, const char* entryId) {
    return Json{{"commitmentId", id},  {"userId", "u1"},       {"content", std::string("承诺 ") + id},
                {"timestamp", kNowMs}, {"deadline", kNowMs + kDayMs}, {"status", "PENDING"},
                {"practiceEntryId", entryId}};
}

// Each test opens the page through open(), except the last, which reaches it by a click and shares
// only the waiting and the row helpers.
class PracticeEntryDetailPageTest : public PracticeViewsTest {
protected:
    // A synced entry with one action and one commitment, tied to no plan. Tests add what makes
    // their case special through extra.
    static Json entry(const char* id, Json extra = Json::object()) {
        // Version 4 is what the If-Match headers are compared with further down, so changing it
        // here breaks those expectations.
        Json value{{"entryId", id},
                   {"type", "STANDARD"},
                   {"status", "ACTIVE"},
                   {"createdAt", kNow - kDay},
                   {"version", 4},
                   {"seedId", 2},
                   {"note", "原来的备注"},
                   {"actions", Json::array({detailAction("a1", id)})},
                   {"commitments", Json::array({detailCommitment("c1", id)})}};
        // Merges at the top level only: an "actions" array in extra replaces the default one as a
        // whole instead of adding to it.
        value.update(extra);
        return value;
    }
    // Keys each entry by its own entryId, which therefore has to be present; of two entries with
    // the same id the later one wins. Plans, occurrences or revisions go in through more.
    void serveEntries(std::vector<Json> entries, Json more = Json::object()) {
        Json practice = more;
        for (const Json& value : entries) {
            // Indexing creates the "entries" object when more brought none.
            practice["entries"][value["entryId"].get<std::string>()] = value;
        }
        // The served data is replaced, not added to: serving an empty object later makes e-1
        // unknown again.
        servePractice(practice);
    }
    // Returns a page whose first load is over, so the caller can check rows and options at once.
    PracticeEntryDetailPage* open(const QString& id) {
        auto* page = place(new PracticeEntryDetailPage(container(), id));
        // Attached before the page settles, so the row changes of the first load are checked too.
        // In Fatal mode a broken model signal aborts the run instead of failing one expectation.
        tester_ = std::make_unique<QAbstractItemModelTester>(page->model(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
        settle(page);
        return page;
    }
    // Waits for three things together: the entry was read, its occurrence is no longer loading and
    // no change is under way. Checking only the first would let a test look at the page before the
    // occurrence arrived. A timeout is recorded as a failure, but the test goes on.
    static void settle(PracticeEntryDetailPage* page) {
        EXPECT_TRUE(spinUntil([page] {
            const PracticeEntryDetailState& s = page->controller().state();
            return s.settled && !s.occurrenceLoading && !s.busy;
        }, 8000));
        runPendingEvents();
    }
    // Read from the model, not from the widgets, so rows scrolled out of view count as well. A row
    // holding another item type makes the any_cast throw.
    static std::vector<PracticeEntryDetailItem::Kind> kinds(PracticeEntryDetailPage* page) {
        std::vector<PracticeEntryDetailItem::Kind> shown;
        for (const PagedListEntry& item : page->model()->entries()) {
            shown.push_back(std::any_cast<const PracticeEntryDetailItem&>(item.item).kind);
        }
        return shown;
    }
    // Rows without a built widget are skipped. A text missing from the result can thus mean that
    // its row has no view yet, so these texts serve to prove presence rather than absence.
    static QStringList rowTexts(PracticeEntryDetailPage* page) {
        QStringList texts;
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            if (QWidget* view = page->items()->viewAt(row)) {
                texts += shownTexts(view);
            }
        }
        return texts;
    }
    // Answers the confirmation the page shows next with "确认" (or "取消").
    void answerNext(bool confirm) {
        // Call this before awaiting the change: the timer fires only once the event loop runs, and
        // waitForRoute then waits for the dialog to appear. confirm is captured by value because
        // answerNext has long returned by then. Each call answers one dialog, so a second attempt
        // needs a second call.
        QTimer::singleShot(0, [this, confirm] {
            AppDialogRoute* route = waitForRoute(QStringLiteral("practice-confirm-ok"));
            ASSERT_NE(route, nullptr);
            route->findChild<QPushButton*>(confirm ? QStringLiteral("practice-confirm-ok")
                                                   : QStringLiteral("practice-confirm-cancel"))
                ->click();
        });
    }
    // The plan's occurrences of the last weeks, read as the practice screens read them (and so stored).
    void cacheSchedule(const char* planId) {
        // Ten days either way take in every occurrence the tests serve; the oldest, eight days
        // before the start of today, is less than nine days back. It has to run after serveEntries
        // and before open.
        await(container().read(practiceRepositoryProvider)
                  ->schedule(QString::fromLatin1(planId), kNow - 10 * kDay, kNow + 10 * kDay));
    }
    // Watches the model of the page opened last. Tests that drop a page reset it at once, while
    // deleteLater still keeps the page alive until the event loop gets to it.
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

using Kind = PracticeEntryDetailItem::Kind;

// The full case: a synced, active entry with a plan and an occurrence gets all five options, and
// both the rows and the labels are compared in order.
TEST_F(PracticeEntryDetailPageTest, ASyncedEntryShowsItsSummaryNoteAndRecords) {
    serveEntries({entry("e-1", {{"planId", "p1"}, {"occurrenceId", "o1"}})},
                 Json{{"occurrences", {{"o1", {{"occurrenceId", "o1"}, {"planId", "p1"}, {"scheduledAt", kNow - kDay + 600000}, {"seedId", 3}}}}},
                      {"plans", {{"p1", {{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 1}}}}}});
    cacheSchedule("p1");
    auto* page = open(QStringLiteral("e-1"));
    EXPECT_EQ(kinds(page), (std::vector{Kind::summary, Kind::note, Kind::action, Kind::commitment}));
    EXPECT_EQ(page->optionLabels(),
              (QStringList{appFeatureText(page, QStringLiteral("修改备注")), appFeatureText(page, QStringLiteral("纠正安排")),
                           appFeatureText(page, QStringLiteral("追加记录")), appFeatureText(page, QStringLiteral("作废")),
                           appFeatureText(page, QStringLiteral("修改历史"))}));
    EXPECT_TRUE(rowTexts(page).contains(QStringLiteral("原来的备注")));
    EXPECT_EQ(page->list()->width(), 850) << "at most 850 wide";
    // The button's name is the prefix plus the record's id, which is how the detach tests find a
    // row's button as well.
    EXPECT_NE(page->findChild<QToolButton*>(QStringLiteral("practice-entry-detach-a1")), nullptr);
    EXPECT_NE(page->findChild<QToolButton*>(QStringLiteral("practice-entry-detach-c1")), nullptr);
    // The entry JSON carries only the occurrence's id; the occurrence itself comes from the
    // schedule cached above.
    ASSERT_TRUE(page->controller().state().occurrence);
    EXPECT_EQ(page->controller().state().occurrence->id(), QStringLiteral("o1"));
    // The action card tells the time in the practice zone the summary above it uses, not the device's.
    ActionCard* card = nullptr;
    // Card widgets can come later than the model's rows, hence the waiting. The ancestor check
    // keeps out cards that belong to other pages still alive.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* found = qobject_cast<ActionCard*>(widget); found && page->isAncestorOf(found)) {
                card = found;
            }
        }
        return card != nullptr;
    })) << rowTexts(page).join(QLatin1Char('|')).toStdString();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(kNowMs, QTimeZone::utc());
    // 8 * 3600 seconds is UTC+8. A fixed offset keeps the expected text the same whatever zone the
    // machine running the test is set to.
    EXPECT_EQ(card->timeText(),
              formatLocalizedDateTime(AppLocalizations::of(card), at, QTimeZone(8 * 3600)));
}

// Each case names only the labels that set it apart; the complete lists are compared in the tests
// for a synced and for a queued entry.
TEST_F(PracticeEntryDetailPageTest, TheOptionsFollowTheEntry) {
    struct Case {
        const char* name;
        Json extra;
        QStringList offered;
        QStringList absent;
    };
    // The void and the calendar entry both have a plan, yet only the void one may have its
    // occurrence corrected: calendarAllocationId takes that option away. The free entry lacks it
    // for want of a plan.
    const Case cases[] = {
        {"void", Json{{"status", "VOID"}, {"voidReason", "重复记录"}, {"planId", "p1"}},
         {QStringLiteral("恢复"), QStringLiteral("纠正安排")}, {QStringLiteral("作废"), QStringLiteral("追加记录")}},
        {"calendar slot", Json{{"planId", "p1"}, {"calendarAllocationId", "slot-1"}}, {QStringLiteral("追加记录")},
         {QStringLiteral("纠正安排")}},
        {"free entry", Json::object(), {QStringLiteral("作废")}, {QStringLiteral("纠正安排")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveEntries({entry("e-1", c.extra)});
        auto* page = open(QStringLiteral("e-1"));
        for (const QString& label : c.offered) {
            EXPECT_TRUE(page->optionLabels().contains(appFeatureText(page, label))) << label.toStdString();
        }
        for (const QString& label : c.absent) {
            EXPECT_FALSE(page->optionLabels().contains(appFeatureText(page, label))) << label.toStdString();
        }
        if (c.extra.contains("voidReason")) {
            EXPECT_TRUE(rowTexts(page).contains(QStringLiteral("已作废：重复记录")));
        }
        // The cases share one entry id, so each page goes before the next round serves its own
        // e-1.
        page->deleteLater();
        tester_.reset();
    }
}

// The entry is made by the real composer and queue, not by JSON, because only a queued save gives
// an entry that exists on the device alone.
TEST_F(PracticeEntryDetailPageTest, AQueuedEntryIsLocalAndReopensInTheComposerUntilItWasSent) {
    PracticeComposerOpening opening;
    auto composer = std::make_shared<PracticeEntryComposerController>(container(), opening);
    // The form starts with at least one action, and it is given a title here; that action is the
    // one record row expected below.
    composer->updateAction(composer->state().form.actions[0].actionId,
                           [](PracticeComposerAction& a) { a.title = QStringLiteral("本机的行为"); });
    await(composer->save());
    ASSERT_TRUE(composer->state().savedEntryId);
    const QString id = *composer->state().savedEntryId;

    auto* page = open(id);
    EXPECT_EQ(kinds(page), (std::vector{Kind::summary, Kind::localPending, Kind::action}));
    EXPECT_TRUE(rowTexts(page).contains(appFeatureText(page, QStringLiteral("保存在本机，尚未同步"))));
    EXPECT_EQ(page->optionLabels(), QStringList{appFeatureText(page, QStringLiteral("编辑本机记录"))});
    // A record the service doesn't know yet can't be detached from there, so no row may carry a
    // detach button, whatever its id.
    EXPECT_TRUE(page->findChildren<QToolButton*>(QRegularExpression(QStringLiteral("^practice-entry-detach-"))).isEmpty());

    bool closed = false;
    // Not awaited, because editLocal finishes only when the composer closes, and the composer is
    // closed further down.
    page->editLocal().then([&] { closed = true; });
    AppDialogRoute* route = waitForRoute(QStringLiteral("practice-composer-dialog"));
    ASSERT_NE(route, nullptr);
    auto* reopened = qobject_cast<PracticeEntryComposer*>(route->page());
    // The composer opens on the queued entry itself: a fresh id here would mean a second entry
    // instead of an edit.
    EXPECT_EQ(reopened->controller().state().form.entryId, id);
    click(reopened->cancelButton());
    ASSERT_TRUE(spinUntil([&] { return closed; }));

    // Freezing stands for the request having gone out. From then on editLocal shows an error and
    // opens no dialog, which is why it can be awaited directly.
    await(queue().freeze({id}));
    await(page->editLocal());
    EXPECT_EQ(page->errorText(), appFeatureText(page, QStringLiteral("原请求已发送，确认结果后才能修改")));
    EXPECT_EQ(routeShowing(QStringLiteral("practice-composer-dialog")), nullptr);
}

TEST_F(PracticeEntryDetailPageTest, OfflineTheStoredEntryIsShownAndANeverStoredOneOnlyFails) {
    serveEntries({entry("e-1")});
    auto* first = open(QStringLiteral("e-1"));  // stores it
    first->deleteLater();
    tester_.reset();
    // Zero bytes means the connection drops before any answer. That is a lost connection, not a
    // refusal, and only a refusal takes the stored copy off the page.
    service().script({.path = "/api/practice/entries/e-1", .dropAfterBytes = 0});
    auto* offline = open(QStringLiteral("e-1"));
    EXPECT_FALSE(offline->controller().state().error) << "the stored copy is shown silently";
    EXPECT_EQ(kinds(offline).front(), Kind::summary);
    offline->deleteLater();
    tester_.reset();

    // e-2 was never opened, so there is no copy to fall back on: no rows, no options, only the
    // error.
    service().script({.path = "/api/practice/entries/e-2", .dropAfterBytes = 0});
    auto* missing = open(QStringLiteral("e-2"));
    EXPECT_TRUE(missing->model()->entries().empty());
    EXPECT_EQ(missing->errorText(), appFeatureText(missing, QStringLiteral("这条记录尚未下载到本机")));
    EXPECT_TRUE(missing->optionLabels().isEmpty());
}

TEST_F(PracticeEntryDetailPageTest, ARefusedLaterReadRemovesTheEntryAndTwoQuickRefreshesShowTheSecond) {
    serveEntries({entry("e-1")});
    auto* page = open(QStringLiteral("e-1"));
    ASSERT_FALSE(page->model()->entries().empty());

    Json slow = entry("e-1", {{"note", "慢的回答"}});
    Json fast = entry("e-1", {{"note", "新的回答"}});
    // The two scripts answer once each, in order: the older refresh gets the slow note after 600
    // ms, the newer one gets its note without delay.
    service().script({.path = "/api/practice/entries/e-1", .times = 1, .envelope = Envelope{.data = slow}, .delayMs = 600});
    service().script({.path = "/api/practice/entries/e-1", .times = 1, .envelope = Envelope{.data = fast}});
    // The page's own first read already asked once: the older refresh is the next request.
    const auto asked = service().requests("GET", "/api/practice/entries/e-1").size();
    auto older = page->refresh();
    // The second refresh may start only after the first request has arrived, otherwise it could
    // take the slow answer and the test would prove nothing.
    ASSERT_TRUE(spinUntil([&] { return service().requests("GET", "/api/practice/entries/e-1").size() == asked + 1; }));
    await(page->refresh());
    // Waits for the late answer as well. Checked before it arrived, the note would be right even
    // if the older answer could overwrite the newer one.
    await(std::move(older));
    runPendingEvents();
    EXPECT_EQ(page->controller().state().entry->json()["note"], "新的回答");

    // With nothing served the entry is answered with a 404, and the rows go although a copy was
    // stored by the earlier reads.
    servePractice(Json::object());
    await(page->refresh());
    runPendingEvents();
    EXPECT_TRUE(page->model()->entries().empty()) << "a 404 leaves the error alone";
    EXPECT_FALSE(page->errorText().isEmpty());
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("practice-entry-failure"))->isVisible());
}

TEST_F(PracticeEntryDetailPageTest, ACorrectionOffersThePendingOccurrencesThatOpenInTheWindow) {
    // The start of the day at UTC+8; 28'800'000 ms are eight hours. If now were 01:00 UTC, the
    // remainder would be nine hours, and going back nine hours gives 16:00 UTC of the day before,
    // which is midnight at UTC+8.
    const qint64 day = kNow - (kNow + 28'800'000) % kDay;  // the business day of now
    Json occurrences = Json::object();
    // The item name equals the id, so the label of an option tells which occurrence it stands for.
    const auto add = [&](const char* id, std::optional<qint64> at, const char* status = "PENDING") {
        Json value{{"occurrenceId", id}, {"planId", "p1"}, {"status", status}, {"itemName", id}};
        if (at) {
            value["scheduledAt"] = *at;
        }
        occurrences[id] = value;
    };
    // Each occurrence tests one edge: 10 minutes ahead is offered and 20 is not, six days back is
    // offered and eight is not. Yesterday's lies inside that span and is left out for being
    // completed.
    add("anchor", kNow - 30 * kMinute, "COMPLETED");
    add("in-20-minutes", kNow + 20 * kMinute);
    add("in-10-minutes", kNow + 10 * kMinute);
    add("six-days-ago", day - 6 * kDay);
    add("eight-days-ago", day - 8 * kDay);
    add("done-yesterday", kNow - kDay, "COMPLETED");
    serveEntries({entry("e-1", {{"planId", "p1"}, {"occurrenceId", "anchor"}})},
                 Json{{"occurrences", occurrences},
                      {"plans", {{"p1", {{"planId", "p1"}, {"type", "STANDARD"}, {"status", "ACTIVE"}, {"version", 1}}}}}});
    cacheSchedule("p1");
    auto* page = open(QStringLiteral("e-1"));
    ASSERT_TRUE(page->controller().state().occurrence) << "the anchor is the occurrence's time";
    QStringList offered;
    QTimer::singleShot(0, [&] {
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-correct-dialog"));
        ASSERT_NE(route, nullptr);
        for (auto* option : route->findChildren<QPushButton*>(QStringLiteral("practice-correct-option"))) {
            // An option's text begins with the item name; the ids hold hyphens but no spaces, so
            // the first word is the whole id.
            offered.push_back(option->text().section(u' ', 0, 0));
        }
        // The offers run from early to late, so the last one is in-10-minutes, the id expected in
        // the request.
        route->findChildren<QPushButton*>(QStringLiteral("practice-correct-option")).last()->click();
    });
    await(page->correctOccurrence());
    settle(page);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("six-days-ago"), QStringLiteral("in-10-minutes")}));
    const QList<RecordedRequest> puts = service().requests(QStringLiteral("PUT"), QStringLiteral("/api/practice/entries/e-1"));
    ASSERT_EQ(puts.size(), 1);
    // The unchanged note travels along with the new occurrence.
    EXPECT_EQ(puts[0].json(), (Json{{"note", "原来的备注"}, {"occurrenceId", "in-10-minutes"}}));
    EXPECT_EQ(puts[0].header("If-Match"), QByteArray("4"));
}

// One page goes through a note change, a cancelled void and a confirmed void, so the last request
// also shows which version the page holds after its own change.
TEST_F(PracticeEntryDetailPageTest, AnEmptiedNoteIsSentAsTypedAndCancellingSendsNothing) {
    serveEntries({entry("e-1")});
    auto* page = open(QStringLiteral("e-1"));
    QTimer::singleShot(0, [this] {
        // waitForRoute finds a dialog by the name of a widget inside it, here the text field.
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-note-field"));
        ASSERT_NE(route, nullptr);
        route->findChild<QPlainTextEdit*>(QStringLiteral("practice-note-field"))->clear();
        route->findChild<QPushButton*>(QStringLiteral("practice-note-save"))->click();
    });
    await(page->editNote());
    settle(page);
    const QList<RecordedRequest> puts = service().requests(QStringLiteral("PUT"), QStringLiteral("/api/practice/entries/e-1"));
    ASSERT_EQ(puts.size(), 1);
    // The emptied note is sent as an empty string, not left out. This entry has no occurrence, so
    // the body holds nothing else.
    EXPECT_EQ(puts[0].json(), (Json{{"note", ""}}));

    // Cancelling comes first, so that the count of zero can't be blurred by the confirmed void
    // that follows.
    answerNext(false);
    await(page->lifecycle(true));
    EXPECT_EQ(requestCount("POST", QStringLiteral("/api/practice/entries/e-1/void")), 0);
    answerNext(true);
    await(page->lifecycle(true));
    settle(page);
    const QList<RecordedRequest> voids =
        service().requests(QStringLiteral("POST"), QStringLiteral("/api/practice/entries/e-1/void"));
    ASSERT_EQ(voids.size(), 1);
    EXPECT_EQ(voids[0].json(), (Json{{"reason", json::toStd(appFeatureText(page, QStringLiteral("用户作废")))}}));
    EXPECT_EQ(voids[0].header("If-Match"), QByteArray("5")) << "the version read again after the note";
}

TEST_F(PracticeEntryDetailPageTest, ADetachLostOnTheWayIsRetriedUnderTheSameRequestId) {
    // The space in "a 2" is deliberate: the request path must carry it as %202, while the button's
    // name keeps it as it is.
    serveEntries({entry("e-1", {{"actions", Json::array({detailAction("a1", "e-1"), detailAction("a 2", "e-1")})}})});
    auto* page = open(QStringLiteral("e-1"));
    const QString path = QStringLiteral("/api/practice/entries/e-1/actions/a%202");
    // Only the first DELETE is dropped; the second reaches the service's normal answer.
    service().script({.method = "DELETE", .path = path, .times = 1, .dropAfterBytes = 0});
    answerNext(true);
    await(page->detach(QStringLiteral("actions"), QStringLiteral("a 2")));
    settle(page);
    EXPECT_FALSE(page->errorText().isEmpty());
    answerNext(true);
    await(page->detach(QStringLiteral("actions"), QStringLiteral("a 2")));
    settle(page);
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("DELETE"), path);
    ASSERT_EQ(sent.size(), 2);
    // The same key lets a service recognise the retry as one request, in case the first was
    // carried out and only its answer was lost.
    EXPECT_EQ(sent[0].header("Idempotency-Key"), sent[1].header("Idempotency-Key"));
    // Still 4, since the dropped attempt changed nothing in the entry.
    EXPECT_EQ(sent[1].header("If-Match"), QByteArray("4"));
    EXPECT_TRUE(page->errorText().isEmpty());
    EXPECT_EQ(page->findChild<QToolButton*>(QStringLiteral("practice-entry-detach-a 2")), nullptr);
}

TEST_F(PracticeEntryDetailPageTest, TheHistoryListsEachRevisionWithTheNoteBefore) {
    // Three revisions, each with less to show: a complete one, one with an unreadable time and an
    // empty snapshot, and one with an unknown operation and neither time nor snapshot.
    serveEntries({entry("e-1")},
                 Json{{"revisions",
                       {{"e-1", Json::array({Json{{"operation", "UPDATE"}, {"createdAt", kNow - kDay}, {"beforeSnapshot", {{"note", "最早"}}}},
                                             Json{{"operation", "VOID"}, {"createdAt", "bad"}, {"beforeSnapshot", Json::object()}},
                                             Json{{"operation", "OTHER"}}})}}}});
    auto* page = open(QStringLiteral("e-1"));
    QStringList titles, subtitles;
    QTimer::singleShot(0, [&] {
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-revisions-dialog"));
        ASSERT_NE(route, nullptr);
        for (auto* label : route->findChildren<QLabel*>(QStringLiteral("practice-revision-title"))) {
            titles.push_back(label->text());
        }
        for (auto* label : route->findChildren<QLabel*>(QStringLiteral("practice-revision-subtitle"))) {
            subtitles.push_back(label->text());
        }
        // Closing the dialog is what lets the awaited showRevisions return.
        route->reject();
    });
    await(page->showRevisions());
    // An operation that isn't known falls back to the general title instead of dropping the
    // revision.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("修改备注或安排"), QStringLiteral("作废记录"), QStringLiteral("修改记录")}));
    ASSERT_EQ(subtitles.size(), 3);
    EXPECT_TRUE(subtitles[0].endsWith(QStringLiteral("\n修改前备注：最早")));
    EXPECT_TRUE(subtitles[1].startsWith(QStringLiteral("\n"))) << "no time for a createdAt that is no integer";
    EXPECT_TRUE(subtitles[2].endsWith(QStringLiteral("修改前备注：无")));
}

// Covers an empty note and one of white space alone; both must read like a missing one.
TEST_F(PracticeEntryDetailPageTest, AnEmptyNoteBeforeAChangeReadsAsNone) {
    // An entry saved without a note keeps an empty one; its history must not show a blank.
    serveEntries({entry("e-1")},
                 Json{{"revisions", {{"e-1", Json::array({Json{{"operation", "UPDATE"}, {"createdAt", kNow}, {"beforeSnapshot", {{"note", ""}}}},
                                                          Json{{"operation", "VOID"}, {"createdAt", kNow}, {"beforeSnapshot", {{"note", " \n"}}}}})}}}});
    auto* page = open(QStringLiteral("e-1"));
    QStringList subtitles;
    QTimer::singleShot(0, [&] {
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-revisions-dialog"));
        ASSERT_NE(route, nullptr);
        for (auto* label : route->findChildren<QLabel*>(QStringLiteral("practice-revision-subtitle"))) {
            subtitles.push_back(label->text());
        }
        route->reject();
    });
    await(page->showRevisions());
    ASSERT_EQ(subtitles.size(), 2);
    for (const QString& subtitle : subtitles) {
        EXPECT_TRUE(subtitle.endsWith(QStringLiteral("\n修改前备注：无"))) << subtitle.toStdString();
    }
}

TEST_F(PracticeEntryDetailPageTest, ACommitmentOfAnEntryOpensItsDetailPage) {
    serveEntries({entry("e-1")});
    // Called for its effect: window_ is used below as the opener of the dialog.
    window();
    domain::CommitmentEntity commitment = domain::CommitmentEntity::fromJson(detailCommitment("c1", "e-1"));
    ProviderContainer* shown = &container();
    // Stands in for a screen that opens a commitment. The lambda copies the container's pointer
    // and the commitment, so it depends on no local reference.
    showAppAnchoredDialog(window_.get(), [shown, commitment, context = window_.get()] {
        return new CommitmentDetailPage(*shown, commitment, context);
    }).then([](std::optional<QVariant>) {});
    AppDialogRoute* route = waitForRoute(QStringLiteral("commitment-detail-practice-entry"));
    ASSERT_NE(route, nullptr);
    auto* button = route->findChild<QPushButton*>(QStringLiteral("commitment-detail-practice-entry"));
    EXPECT_EQ(button->text(), appFeatureText(button, QStringLiteral("查看所属练习")));
    button->click();
    // A page route over the opener's page, as the shell's other secondary pages, not a window-wide dialog.
    PracticeEntryDetailPage* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* widget : QApplication::allWidgets()) {
            // The assignment inside the condition is intended: page keeps the match when the loop
            // returns, and is null again after a round that found none.
            if ((page = qobject_cast<PracticeEntryDetailPage*>(widget))) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_NE(AppPageRoute::of(page), nullptr);
    EXPECT_EQ(routeShowing(QStringLiteral("practice-entry-detail-page")), nullptr);
    // This page wasn't made by open(), so its first load still has to be waited for before its
    // rows are read.
    settle(page);
    EXPECT_EQ(page->controller().entryId(), QStringLiteral("e-1"));
    EXPECT_EQ(kinds(page).front(), Kind::summary);
}

}  // namespace
}  // namespace practice_detail_page_test
}  // namespace verdane::test
