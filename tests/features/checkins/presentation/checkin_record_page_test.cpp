// The record page's AI feedback in the app's window over the test service:
// free feedback is ordered and followed until it is shown, paid feedback is
// confirmed with its price first (or not at all with too few points), a
// failed order keeps or drops its ids, and an error in finished feedback is
// reported through the dialog, whose text survives a cancel.
#include "core/localization/app_inline_text.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "features/checkins/application/checkin_record_controller.h"
#include "features/checkins/application/checkin_session_providers.h"
#include "features/checkins/domain/checkin_feedback_gateway.h"
#include "features/checkins/presentation/pages/tavix_checkin_record_page.h"
#include "features/checkins/presentation/pages/tavix_feedback_tickets_page.h"
#include "features/course_services/presentation/pages/ai_feedback_page.h"
#include "tests/features/checkins/presentation/checkin_app_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace verdane::test {
namespace {

using std::chrono::seconds;

// Drives the record page through its own buttons and dialogs and checks two sides of each step:
// what the window shows and which requests the test service recorded. Small builders shape a
// record and its feedback as JSON, the fixture serves them, opens the page and waits for it to
// settle, and the tests read labels, requests and the journal afterwards. Records, balances and
// scripted failures are put in place before the page is opened, since the page reads them from
// then on. Polling runs on manual timers, so a test decides when generating feedback is read
// again.
Json noteSchema() {
    return Json{{"schemaVersion", 1},
                {"fields", Json::array({Json{{"fieldKey", "note"}, {"label", "Note"}, {"type", "LONG_TEXT"}}})}};
}

// A record of "u1"; check-in 1 has free feedback, check-in 3 paid feedback of at most 0.80.
Json record(const char* id, int checkinId, Json feedback = nullptr) {
    // The key in answers has to match the fieldKey in formSnapshot, here "note". submittedAt is in
    // epoch milliseconds and falls on 2026-01-01 at 00:00 UTC, the same day as periodKey.
    Json made{{"recordId", id},
              {"checkinId", checkinId},
              {"checkinName", checkinId == 3 ? "Writing practice" : "Daily reflection"},
              {"answers", {{"note", "A calm day."}}},
              {"formSnapshot", noteSchema()},
              {"periodKey", "D:2026-01-01"},
              {"status", "ACTIVE"},
              {"submittedAt", 1767225600000}};
    // Without feedback the key is left out altogether instead of being written as null. Such a
    // record is the starting point for the tests that press the request button.
    if (!feedback.is_null()) {
        made["feedback"] = std::move(feedback);
    }
    return made;
}

// Finished feedback. The invocationId key exists only when an id is passed, and its presence
// decides where a report goes: with "inv-7" the page opens AiFeedbackPage, without it the report
// dialog.
Json succeeded(const char* feedbackId, std::optional<const char*> invocationId = std::nullopt) {
    Json feedback{{"feedbackId", feedbackId},
                  {"status", "SUCCEEDED"},
                  {"content", "Name one small goal for tomorrow."},
                  {"chargedAmount", "0.00"}};
    if (invocationId) {
        feedback["invocationId"] = *invocationId;
    }
    return feedback;
}

// The helpers fall into three groups: those that set up the service, those that read back its
// recorded requests, and those that act on the page and wait for it.
class CheckinRecordPageTest : public CheckinAppFixture {
protected:
    void SetUp() override {
        CheckinAppFixture::SetUp();
        // With manual timers a poll waits until the test calls checkinTimers->advance(), so delays
        // can be compared exactly and no test sleeps through them.
        manualCheckinTimers = true;
    }
    // Replaces the whole record list of "u1". Call it before open(), and after startOver() in a
    // loop.
    void serveRecords(const Json& records) {
        service().setState(QStringLiteral("tavix_checkin_records"), Json{{"u1", records}});
    }
    // Shows the window first, then navigates, then waits for the feedback card that the tests work
    // on. The result is null when the route does not lead to the page, so callers assert it before
    // use.
    TavixCheckinRecordPage* open(const QString& recordId) {
        show();
        auto* page = go<TavixCheckinRecordPage>(QStringLiteral("/practice/checkin-records/") + recordId);
        if (page) {
            shownChild(page, QStringLiteral("checkin-feedback-card"));
        }
        return page;
    }
    QList<RecordedRequest> quotes(const QString& recordId) const {
        return service().requests(QStringLiteral("POST"), QStringLiteral("/api/checkins/records/") + recordId + "/feedback-quote");
    }
    // This path is a prefix of the quote path, so the counts rely on requests() matching the whole
    // path: one press for free feedback must give one quote and one order, not two orders.
    QList<RecordedRequest> orders(const QString& recordId) const {
        return service().requests(QStringLiteral("POST"), QStringLiteral("/api/checkins/records/") + recordId + "/feedback");
    }
    // Counts how often the record itself was fetched. Comparing the count before and after time is
    // advanced shows whether polling has stopped.
    int recordReads(const QString& recordId) const {
        return service().requests(QStringLiteral("GET"), QStringLiteral("/api/checkins/records/") + recordId).size();
    }
    // Looks the button up on each call, because the page replaces its cards as its state changes
    // and an older pointer may belong to a hidden one. A failed ASSERT here ends this helper, not
    // the calling test.
    void pressRequest(TavixCheckinRecordPage* page) {
        auto* button = shownChild<QPushButton>(page, QStringLiteral("checkin-feedback-request"));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Gives an empty string when no request button is shown, so a comparison fails with a readable
    // message instead of following a null pointer.
    QString requestLabel(TavixCheckinRecordPage* page) {
        auto* button = shownChild<QPushButton>(page, QStringLiteral("checkin-feedback-request"));
        return button ? button->text() : QString();
    }
    // The two labels tell the journal's state from outside: this one offers a fresh order, the
    // next one offers to resume an order whose outcome is unknown.
    QString getFeedback() { return appFeatureText(root.get(), QStringLiteral("获取反馈")); }
    QString recoverFeedback() { return appFeatureText(root.get(), QStringLiteral("恢复上次反馈")); }
    // Waits until the page is idle again after a press and its reload.
    void settle(TavixCheckinRecordPage* page) {
        // The busy flag belongs to the controller, while the widgets catch up afterwards. Both
        // waits are needed before labels, buttons or dialogs are read.
        ASSERT_TRUE(spinUntil([&] { return !page->controller()->state().busy; }));
        ASSERT_TRUE(viewsSettled());
    }
    // The shown text of the page's labels and markdown, one line each.
    static QString shownText(QWidget* in) {
        // Hidden widgets are skipped because replaced cards stay among the children until their
        // deferred deletion. All labels come before all markdown bodies, so the order is not that
        // of the screen; look for parts with contains().
        QStringList lines;
        for (const QLabel* label : in->findChildren<QLabel*>()) {
            if (label->isVisible()) {
                lines.append(label->text());
            }
        }
        for (const AppMarkdownBody* body : in->findChildren<AppMarkdownBody*>()) {
            if (body->isVisible()) {
                lines.append(body->toPlainText());
            }
        }
        return lines.join('\n');
    }
    // Reads the journal through the same gateway provider as the app's container hands out. An
    // empty optional means that no order of this record is pending.
    std::optional<Json> journal(const QString& recordId) {
        return await(container().read(checkinFeedbackGatewayProvider)->pendingFeedback(recordId));
    }
};

TEST_F(CheckinRecordPageTest, FreeFeedbackIsOrderedAndFollowedUntilItIsShown) {
    TavixCheckinRecordPage* page = open(QStringLiteral("r-1"));
    ASSERT_TRUE(page);
    EXPECT_EQ(requestLabel(page), getFeedback());
    pressRequest(page);
    settle(page);
    EXPECT_FALSE(shownRoute()) << "free feedback asks nothing";
    // One press runs the whole chain without a question: a quote is fetched, then the order is
    // sent with that quote's id.
    ASSERT_EQ(quotes("r-1").size(), 1);
    const QList<RecordedRequest> sent = orders("r-1");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json()["quoteId"], "q-r-1");
    // 36 characters is the length of a UUID in text form without braces: 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(sent[0].json()["requestId"].get<std::string>().size(), 36U);
    EXPECT_TRUE(snackBarTexts().contains(
        appInlineText(root.get(), "AI 反馈请求已受理", "AI 回饋請求已受理", "AI feedback request accepted")));
    EXPECT_FALSE(journal("r-1")) << "an accepted order leaves no journal";

    ASSERT_TRUE(spinUntil([&] { return !checkinTimers->pendingDelays().empty(); })) << "generating feedback is polled";
    EXPECT_EQ(checkinTimers->pendingDelays(), std::vector<std::chrono::milliseconds>{seconds(2)});
    // The card shown before the order waits for its deferred deletion, hidden: no request button is shown.
    const auto requests = page->findChildren<QPushButton*>(QStringLiteral("checkin-feedback-request"));
    // The check covers all buttons of that name, not just the first found. It also holds when the
    // old card has already been deleted, as none_of is true for an empty list.
    EXPECT_TRUE(std::none_of(requests.begin(), requests.end(), [](const QPushButton* b) { return b->isVisible(); }));
    // Advancing by exactly the pending delay lets that one poll run. The service has the feedback
    // ready by then, so the report button appears.
    checkinTimers->advance(seconds(2));
    ASSERT_TRUE(shownChild(page, QStringLiteral("checkin-feedback-report")));
    EXPECT_TRUE(shownText(page).contains(QStringLiteral("整体完成得很好")));
    EXPECT_TRUE(shownChild(page, QStringLiteral("tavix-checkin-feedback-copy")));
    EXPECT_TRUE(checkinTimers->pendingDelays().empty()) << "finished feedback is not read again";
    // 30 seconds would hold fifteen polls of 2 seconds. An unchanged count therefore shows that
    // the page has stopped reading, beyond there being no timer left.
    const int reads = recordReads(QStringLiteral("r-1"));
    checkinTimers->advance(seconds(30));
    runPendingEvents();
    EXPECT_EQ(recordReads(QStringLiteral("r-1")), reads);
}

TEST_F(CheckinRecordPageTest, PaidFeedbackIsConfirmedWithItsPriceFirst) {
    // Declining and confirming share all steps up to the answer. Each pass starts over, so nothing
    // from the declined pass reaches the confirmed one.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "declined");
        startOver();
        serveRecords(Json::array({record("r-paid", 3)}));
        TavixCheckinRecordPage* page = open(QStringLiteral("r-paid"));
        ASSERT_TRUE(page);
        pressRequest(page);
        // Waits for the dialog and not for settle(), because the order is held back until the
        // dialog is answered; settle() follows the click.
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        AppDialogRoute* dialog = shownRoute();
        auto* charge = dialog->findChild<QLabel*>(QStringLiteral("checkin-feedback-charge-text"));
        ASSERT_TRUE(charge);
        EXPECT_TRUE(charge->text().contains(QStringLiteral("0.80"))) << charge->text().toStdString();
        EXPECT_TRUE(charge->text().contains(QStringLiteral("20.00"))) << charge->text().toStdString();
        EXPECT_TRUE(orders(QStringLiteral("r-paid")).isEmpty()) << "nothing is ordered before the answer";
        // Buttons are found by object name, which keeps the lookup independent of the app's
        // language.
        auto* answer = dialog->findChild<QPushButton*>(confirm ? QStringLiteral("checkin-feedback-confirm")
                                                               : QStringLiteral("checkin-feedback-cancel"));
        ASSERT_TRUE(answer);
        QTest::mouseClick(answer, Qt::LeftButton);
        settle(page);
        EXPECT_FALSE(shownRoute());
        if (!confirm) {
            // Declining leaves no trace: no order, no journal entry, and the label for a fresh
            // request instead of the one for recovery.
            EXPECT_TRUE(orders(QStringLiteral("r-paid")).isEmpty());
            EXPECT_EQ(requestLabel(page), getFeedback());
            EXPECT_FALSE(journal(QStringLiteral("r-paid")));
            continue;
        }
        const QList<RecordedRequest> sent = orders(QStringLiteral("r-paid"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].json()["quoteId"], "q-r-paid");
        ASSERT_TRUE(spinUntil([&] { return !checkinTimers->pendingDelays().empty(); }));
        checkinTimers->advance(seconds(2));
        ASSERT_TRUE(shownChild(page, QStringLiteral("checkin-feedback-report")));
        // The finished card names both the amount charged and the limit the user accepted. Here
        // they are equal, 0.80 and 0.80.
        EXPECT_TRUE(shownText(page).contains(appInlineText(page, "实际扣除 0.80 点（确认上限 0.80 点）", "實際扣除 0.80 點（確認上限 0.80 點）",
                                                           "Charged 0.80 points (accepted limit: 0.80)")))
            << shownText(page).toStdString();
    }
}

TEST_F(CheckinRecordPageTest, TooFewPointsShowTheQuoteInThePointsDialogAndOrderNothing) {
    serveRecords(Json::array({record("r-paid", 3)}));
    // A balance of 0.50 cannot cover the quoted 0.80. It is set before the page opens, so the
    // whole flow runs with it.
    service().setState(QStringLiteral("checkin_points"), Json{{"u1", "0.50"}});
    TavixCheckinRecordPage* page = open(QStringLiteral("r-paid"));
    ASSERT_TRUE(page);
    pressRequest(page);
    // Here settle() may come before the dialog is looked at: the page goes idle while the points
    // dialog is still open, as there is no answer to wait for.
    settle(page);
    AppDialogRoute* dialog = shownRoute();
    ASSERT_TRUE(dialog);
    // The missing confirm button tells this dialog from the price confirmation, so there is no way
    // to order from it.
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("checkin-feedback-confirm")));
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("insufficient-points-dialog-text"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text().contains(QStringLiteral("0.80"))) << text->text().toStdString();
    EXPECT_TRUE(text->text().contains(QStringLiteral("0.50"))) << text->text().toStdString();
    EXPECT_TRUE(orders(QStringLiteral("r-paid")).isEmpty());
    EXPECT_FALSE(journal(QStringLiteral("r-paid")));
    EXPECT_EQ(requestLabel(page), getFeedback());
}

TEST_F(CheckinRecordPageTest, AFailedOrderKeepsItsIdsOnlyWhileItsOutcomeIsUnknown) {
    // The kept flag says whether the second press must reuse the first order's requestId.
    struct Case {
        const char* name;
        Script failure;
        bool kept;
    };
    const QString path = QStringLiteral("/api/checkins/records/r-1/feedback");
    // With no answer the service may or may not have taken the order, so repeating the same
    // requestId is the way to avoid a second one. A 409 is a definite refusal, so the ids are of
    // no more use.
    const Case cases[] = {
        {"no answer", Script{.method = "POST", .path = path, .times = 1, .dropAfterBytes = 0}, true},
        {"quote expired",
         Script{.method = "POST",
                .path = path,
                .times = 1,
                .envelope = Envelope{.code = 409, .message = "报价已过期", .errorCode = "TAVIX_FEEDBACK_QUOTE_EXPIRED"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting over also clears the recorded requests. Otherwise the second case would count
        // the two orders of the first.
        startOver();
        // Each failure is scripted for one request, so the first press meets it and the second
        // reaches the service's normal answer.
        service().script(c.failure);
        TavixCheckinRecordPage* page = open(QStringLiteral("r-1"));
        ASSERT_TRUE(page);
        pressRequest(page);
        settle(page);
        const QList<RecordedRequest> failed = orders(QStringLiteral("r-1"));
        ASSERT_EQ(failed.size(), 1) << "an order is sent once";
        EXPECT_FALSE(snackBarTexts().isEmpty()) << "the failure is shown";
        EXPECT_EQ(requestLabel(page), c.kept ? recoverFeedback() : getFeedback());
        const std::optional<Json> entry = journal(QStringLiteral("r-1"));
        ASSERT_TRUE(entry) << "the order stays journaled until its outcome is known";
        // The entry is there in both cases and only its mark differs. The default of false covers
        // an entry that has no "rejected" key, so the unanswered order reads as not rejected.
        EXPECT_EQ(entry->value("rejected", false), !c.kept);

        // The same button now does one of two things. After no answer it sends the journaled ids
        // again, with 1 quote in total; after the refusal it fetches a second quote and sends a
        // new requestId, with 2 quotes.
        pressRequest(page);
        settle(page);
        const QList<RecordedRequest> all = orders(QStringLiteral("r-1"));
        ASSERT_EQ(all.size(), failed.size() + 1);
        const Json first = failed[0].json();
        const Json again = all.last().json();
        EXPECT_EQ(quotes(QStringLiteral("r-1")).size(), c.kept ? 1 : 2) << "a refused quote is asked for afresh";
        EXPECT_EQ(again["requestId"] == first["requestId"], c.kept);
        // The service builds the quote id from the record id, so it is "q-r-1" in both cases. The
        // quote count and the requestId are what tell a resumed order from a new one.
        EXPECT_EQ(again["quoteId"], "q-r-1");
        EXPECT_FALSE(journal(QStringLiteral("r-1")));
        ASSERT_TRUE(spinUntil([&] { return !checkinTimers->pendingDelays().empty(); })) << "the order went through";
    }
}

// Adds the steps of the report dialog. They look for their widgets in shownRoute(), so the dialog
// has to be open when they are called.
class CheckinReportDialogTest : public CheckinRecordPageTest {
protected:
    QPlainTextEdit* openReport(TavixCheckinRecordPage* page) {
        auto* report = shownChild<QPushButton>(page, QStringLiteral("checkin-feedback-report"));
        if (!report) {
            return nullptr;
        }
        QTest::mouseClick(report, Qt::LeftButton);
        // Waits for the text field and not just for a route, so the caller can type at once. The
        // returned pointer belongs to this opening of the dialog; fetch a new one after it closes.
        if (!spinUntil([] { return shownRoute() && shownRoute()->findChild<QPlainTextEdit*>(QStringLiteral("tavix-feedback-field")); })) {
            return nullptr;
        }
        // This is an EXPECT because ASSERT needs a function that returns void.
        EXPECT_TRUE(viewsSettled());
        return shownRoute()->findChild<QPlainTextEdit*>(QStringLiteral("tavix-feedback-field"));
    }
    void click(const char* name) {
        auto* button = shownRoute()->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString errorShown() {
        auto* error = shownRoute()->findChild<QLabel*>(QStringLiteral("tavix-feedback-error"));
        // A label that is missing and one that is hidden both read as no error.
        return error && error->isVisible() ? error->text() : QString();
    }
    QList<RecordedRequest> tickets() const {
        return service().requests(QStringLiteral("POST"), QStringLiteral("/api/feedback-tickets"));
    }
};

TEST_F(CheckinReportDialogTest, ABlankReportIsRefusedACancelledOneComesBackAndASubmittedOneIsFiledOnce) {
    serveRecords(Json::array({record("r-1", 1, succeeded("f-1"))}));
    TavixCheckinRecordPage* page = open(QStringLiteral("r-1"));
    ASSERT_TRUE(page);
    QPlainTextEdit* field = openReport(page);
    ASSERT_TRUE(field);
    // Three spaces count as blank: the dialog refuses them itself and no ticket is sent.
    QTest::keyClicks(field, QStringLiteral("   "));
    click("tavix-feedback-submit");
    runPendingEvents();
    EXPECT_EQ(errorShown(), appInlineText(page, "请填写问题说明", "請填寫問題說明", "Enter an issue description"));
    EXPECT_TRUE(tickets().isEmpty());

    field->clear();
    QTest::keyClicks(field, QStringLiteral("  The advice misreads my note.  "));
    click("tavix-feedback-cancel");
    // The old dialog has to be gone and the page settled before the report is opened again, or the
    // lookup could find the closing dialog's field.
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    ASSERT_TRUE(viewsSettled());
    field = openReport(page);
    ASSERT_TRUE(field);
    // The draft comes back exactly as typed, with its outer spaces. They are trimmed only for the
    // request, as the filed content below shows.
    EXPECT_EQ(field->toPlainText(), QStringLiteral("  The advice misreads my note.  ")) << "the draft outlives the cancel";

    auto* submit = shownRoute()->findChild<QPushButton*>(QStringLiteral("tavix-feedback-submit"));
    ASSERT_TRUE(submit);
    // Two clicks follow each other with no wait between them, so the second lands while the first
    // submit is under way. It must not file a second ticket.
    QTest::mouseClick(submit, Qt::LeftButton);
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    ASSERT_TRUE(viewsSettled());
    const QList<RecordedRequest> filed = tickets();
    ASSERT_EQ(filed.size(), 1);
    EXPECT_EQ(filed[0].json(), (Json{{"targetType", "CHECKIN_FEEDBACK"}, {"targetId", "f-1"}, {"content", "The advice misreads my note."}}));
    EXPECT_TRUE(snackBarTexts().contains(appInlineText(page, "错误报告已提交", "錯誤報告已提交", "Error report submitted")));
    field = openReport(page);
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->toPlainText().isEmpty()) << "a filed report's draft is gone";
}

// The notice of a filed report stays until it is dismissed, and its action
// leads to the list of reports.
TEST_F(CheckinReportDialogTest, AFiledReportsNoticeStaysAndLeadsToTheReports) {
    serveRecords(Json::array({record("r-1", 1, succeeded("f-1"))}));
    TavixCheckinRecordPage* page = open(QStringLiteral("r-1"));
    ASSERT_TRUE(page);
    QPlainTextEdit* field = openReport(page);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("The advice misreads my note."));
    click("tavix-feedback-submit");
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    ASSERT_TRUE(viewsSettled());
    RefreshSnackBar* notice = nullptr;
    // The notice is picked by its text, since other snack bars may be on the window at the same
    // time.
    for (RefreshSnackBar* bar : root->findChildren<RefreshSnackBar*>()) {
        if (bar->text() == appInlineText(page, "错误报告已提交", "錯誤報告已提交", "Error report submitted")) {
            notice = bar;
        }
    }
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->persistent());
    auto* progress = notice->findChild<QPushButton*>(QStringLiteral("snack-bar-action"));
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text(), appInlineText(page, "查看进度", "查看進度", "View progress"));
    QTest::mouseClick(progress, Qt::LeftButton);
    // The action leads to another page, which is looked for under the root because it is not part
    // of the record page.
    EXPECT_TRUE(spinUntil([&] {
        auto* reports = root->findChild<TavixFeedbackTicketsPage*>();
        return reports && reports->isVisible();
    }));
}

TEST_F(CheckinReportDialogTest, ARefusedReportShowsTheReasonAndKeepsTheText) {
    serveRecords(Json::array({record("r-1", 1, succeeded("f-1"))}));
    // Only the first submit is refused, so the second try with the same text can succeed.
    service().script({.method = "POST",
                      .path = "/api/feedback-tickets",
                      .times = 1,
                      .envelope = Envelope{.code = 400, .message = "说明过于简单", .errorCode = "TAVIX_TICKET_INVALID"}});
    TavixCheckinRecordPage* page = open(QStringLiteral("r-1"));
    ASSERT_TRUE(page);
    QPlainTextEdit* field = openReport(page);
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("Wrong"));
    click("tavix-feedback-submit");
    ASSERT_TRUE(spinUntil([&] { return !errorShown().isEmpty(); }));
    // The dialog shows the service's own message instead of a general one, and it stays open with
    // the text and the button usable.
    EXPECT_EQ(errorShown(), QStringLiteral("说明过于简单"));
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Wrong"));
    EXPECT_TRUE(shownRoute()->findChild<QPushButton*>(QStringLiteral("tavix-feedback-submit"))->isEnabled());
    click("tavix-feedback-submit");
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; })) << "a second try goes through";
    // Both tries are recorded, the refused one included.
    EXPECT_EQ(tickets().size(), 2);
}

TEST_F(CheckinReportDialogTest, FeedbackOfAnAiInvocationIsReportedOnItsOwnPage) {
    serveRecords(Json::array({record("r-1", 1, succeeded("f-1", "inv-7"))}));
    TavixCheckinRecordPage* page = open(QStringLiteral("r-1"));
    ASSERT_TRUE(page);
    auto* report = shownChild<QPushButton>(page, QStringLiteral("checkin-feedback-report"));
    ASSERT_TRUE(report);
    QTest::mouseClick(report, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] {
        auto* opened = root->findChild<AiFeedbackPage*>();
        return opened && opened->isVisible();
    }));
    // The page must come instead of the dialog, not on top of it. The test of shownRoute() comes
    // first because there may be no route at all.
    EXPECT_FALSE(shownRoute() && shownRoute()->findChild<QPlainTextEdit*>(QStringLiteral("tavix-feedback-field")));
}

}  // namespace
}  // namespace verdane::test
