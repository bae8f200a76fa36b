// The editor's state machine against the test service with manual timers:
// the draft debounce, one finalize per press, the recovery waits after a lost
// answer (and after a restart), the quota refusal and a revision from elsewhere.
#include "features/checkins/application/checkin_editor_controller.h"

#include "features/tavix/infrastructure/tavix_pending_checkin_store.h"
#include "tests/features/checkins/checkin_repository_fixture.h"
#include "tests/support/manual_timers.h"

namespace verdane::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// These tests drive one editor controller per page against the test service and look at three
// places afterwards: the controller's state, the requests the service recorded and the documents
// left in the database. Time moves only when a test advances the manual timers, so waits are
// checked to the millisecond without sleeping. Answers scripted on the service have to be in place
// before the call that meets them. Timers, documents and service outlive a controller, so opening
// the same check-in a second time stands for a restart.
class CheckinEditorControllerTest : public CheckinRepositoryFixture {
protected:
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    int submissionRefreshes = 0;
    std::shared_ptr<TavixPendingCheckinStore> legacyRequests;

    // Hands over whatever `legacyRequests` holds at this moment, so a test that needs the older
    // list must assign it before opening. Each call builds a new repository over the same
    // documents, which means a reopened page knows only what was stored. The load is awaited, so
    // the state can be read as soon as this returns.
    std::shared_ptr<CheckinEditorController> open(qint64 checkinId) {
        CheckinEditorServices services;
        services.legacyRequests = legacyRequests;
        services.repository = makeRepository();
        services.draftDocuments = documents;
        services.timers = timers;
        services.refreshSubmissionViews = [this](std::optional<qint64>, qint64) { ++submissionRefreshes; };
        auto controller = std::make_shared<CheckinEditorController>(checkinId, std::move(services));
        await(controller->load());
        return controller;
    }
    // Runs the timers due within `step` and lets their requests finish.
    void advance(milliseconds step, const std::function<bool()>& settled) {
        // The assertion below leaves only this helper when it fails, not the test that called it.
        // `settled` should therefore describe everything the caller relies on next, not just that
        // a request went out.
        timers->advance(step);
        ASSERT_TRUE(spinUntil(settled));
    }
    int finalizePosts(const CheckinSession& session) {
        return posts(QStringLiteral("/api/checkins/sessions/") + session.id() + "/finalize").size();
    }
};

TEST_F(CheckinEditorControllerTest, ThreeEditsWithinTheDebounceWriteOneDraft) {
    const auto controller = open(1);
    int writes = 0;
    // Connected after the load has finished, so the count covers only writes that follow the
    // edits.
    QObject::connect(documents.get(), &AccountDocumentStore::changed, [&] { ++writes; });
    controller->changed(answers("a"));
    timers->advance(milliseconds(100));
    controller->changed(answers("ab"));
    timers->advance(milliseconds(100));
    controller->changed(answers("abc"));
    // The edits fall at 0, 100 and 200 ms and each one restarts the wait. This step reaches 449
    // ms, and the single millisecond after it reaches 450, which is 200 + 250. A debounce that
    // counted from the first edit would already have written at 250.
    timers->advance(milliseconds(249));
    runPendingEvents();
    EXPECT_EQ(writes, 0) << "nothing before 250 ms after the last edit";
    timers->advance(milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return writes > 0; }));
    // One more round of events after the first write, so that a second write still queued would be
    // counted before the check for exactly one.
    runPendingEvents();
    EXPECT_EQ(writes, 1);
    const std::optional<Json> draft = await(documents->get(QStringLiteral("checkin.session.drafts.v1"), "checkin:1"));
    ASSERT_TRUE(draft);
    EXPECT_EQ((*draft)["answers"], answers("abc"));
    EXPECT_EQ((*draft)["dirty"], true);
}

TEST_F(CheckinEditorControllerTest, TwoPressesFinalizeOnce) {
    const auto controller = open(1);
    controller->changed(answers("done"));
    // Both presses are started before either is waited for, so the second arrives while the first
    // is still under way. Awaiting them one after the other would only test a press on a page that
    // is already final.
    auto first = startTask(controller->finalize());
    auto second = startTask(controller->finalize());
    finish(first);
    finish(second);
    ASSERT_TRUE(controller->state().finalRecordId);
    // Finalize creates the session itself here, so its id has to be read back from the service.
    // The size check also shows that two presses did not create two sessions.
    const Json sessions = servedSessions();
    ASSERT_EQ(sessions.size(), 1U);
    EXPECT_EQ(posts(QStringLiteral("/api/checkins/sessions/") + QString::fromStdString(sessions[0]["sessionId"]) + "/finalize").size(), 1);
    EXPECT_EQ(submissionRefreshes, 1);
    EXPECT_FALSE(await(documents->get(QStringLiteral("checkin.session.drafts.v1"), "checkin:1"))) << "the draft goes";
}

TEST_F(CheckinEditorControllerTest, ALostFinalizeIsRecoveredOnTheBackOffAndAfterARestart) {
    struct Case {
        const char* name;
        bool restart;
        std::vector<int> waits;
    };
    // An open page waits one second before its first recovery, while a reopened one tries at once
    // with a wait of zero. Both then go on with 3, 10, 30 and 60 seconds, and the second 60 of the
    // first case shows that the wait stops growing.
    const Case cases[] = {{"while open", false, {1, 3, 10, 30, 60, 60}}, {"after a restart", true, {0, 3, 10, 30, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        await(documents->remove(checkin_collections::pending, "1"));
        // The session is created ahead of the page because the script needs its id in the finalize
        // path. The page then has to pick up this very session, which is asserted right after
        // opening, or the lost answers would be scripted for a path nobody calls.
        const CheckinSession session = await(makeRepository()->create(1, 1, answers("final")));
        const QString path = QStringLiteral("/api/checkins/sessions/") + session.id() + "/finalize";
        // Every send fails without an answer until the script runs out: the first
        // send, the resend at once, and each recovery but the last.
        const int lost = 2 + int(c.waits.size()) - 1;
        // For the open page this loses 2 + 6 - 1 = 7 sends and the eighth is answered. For the
        // restart it loses 2 + 5 - 1 = 6 and the seventh is answered. The count must match the
        // waits exactly, or the record would settle too early or not within the loop.
        service().script({.method = "POST", .path = path, .times = lost, .envelope = Envelope{}, .dropAfterBytes = 0});
        auto controller = open(1);
        ASSERT_EQ(controller->state().session->id(), session.id());
        await(controller->finalize());
        ASSERT_TRUE(controller->state().pendingRecord);
        EXPECT_TRUE(controller->state().canAutoRecover());
        if (c.restart) {
            // The page is closed and released before the next one opens, so the new controller can
            // learn of the unfinished finalize only from the stored documents.
            controller->close();
            controller.reset();
            controller = open(1);
        }
        for (const int wait : c.waits) {
            // Compares the whole list of pending timers, so there must be exactly one. A timer
            // left behind by the closed page, or a second recovery scheduled beside the first,
            // fails here as well as a wrong wait.
            ASSERT_EQ(timers->pendingDelays(), (std::vector<milliseconds>{seconds(wait)}));
            const int before = posts(path).size();
            // The request is counted before its failure has been handled, so the condition also
            // waits for `busy` to fall. Reading the next delay earlier could find the following
            // timer not yet set.
            advance(seconds(wait), [&] { return posts(path).size() == before + 1 && !controller->state().busy; });
        }
        ASSERT_TRUE(controller->state().finalRecordId) << "the replay's session turns the page into its record";
        EXPECT_FALSE(controller->state().pendingRecord);
        const QList<RecordedRequest> sent = posts(path);
        // All sends must carry the request id of the first one, including those made after the
        // restart, since that id is what ties a repeat to the same finalize.
        for (const RecordedRequest& request : sent) {
            EXPECT_EQ(request.json()["requestId"], sent[0].json()["requestId"]);
        }
        // Both cases run against the same service, so the second expects one record more than the
        // first. If repeated sends made records of their own, the count would rise by more than
        // one per case.
        EXPECT_EQ(service().state("tavix_checkin_records")["u1"].size(), c.restart ? 4U : 3U) << "one record per finalize";
    }
}

TEST_F(CheckinEditorControllerTest, AQuotaRefusalShowsTheQuotaCardWithoutAMessage) {
    const auto controller = open(1);
    controller->changed(answers("late"));
    // The definition still offers a check-in when finalize looks, and none when the page reads it again.
    Json checkins = service().state("tavix_checkins");
    // This copy is taken before the remaining count is set to 0, so it still offers a check-in. It
    // is scripted for a single read below, and the next read falls through to the changed state.
    // The assertion on the id guards the fixed index 1.
    Json open = checkins["u1"][1];
    ASSERT_EQ(open["checkinId"], 1);
    checkins["u1"][1]["currentPeriodRemaining"] = 0;
    service().setState("tavix_checkins", checkins);
    service().script({.method = "GET", .path = "/api/checkins/1", .times = 1, .envelope = Envelope{.data = open}});
    service().script({.method = "POST", .path = "/api/checkins/1/sessions", .times = 1, .status = 409,
                      .envelope = Envelope{.code = 409, .message = "used up", .errorCode = "TAVIX_CHECKIN_FREQUENCY_LIMIT"}});
    // The serial is noted just before the press and compared afterwards, so a message raised
    // during finalize would show whatever its text.
    const int messages = controller->state().messageSerial;
    await(controller->finalize());
    ASSERT_TRUE(controller->state().availabilityError);
    EXPECT_EQ(controller->state().availabilityError->errorCode(), QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT"));
    EXPECT_TRUE(controller->state().quotaExhausted());
    EXPECT_EQ(controller->state().messageSerial, messages) << "the quota card explains it; no message bar";
    EXPECT_TRUE(controller->state().draftLocked());
    EXPECT_FALSE(controller->state().pendingRecord) << "the rejected create was reviewed and dropped";
    // The draft is locked by now, yet the typed answers must still be in the state.
    EXPECT_EQ(controller->state().answers, answers("late"));
}

TEST_F(CheckinEditorControllerTest, ARevisionFromElsewhereRaisesTheConflictInsteadOfFinalizing) {
    const CheckinSession session = await(makeRepository()->create(1, 1, answers("one")));
    const auto controller = open(1);
    controller->changed(answers("mine"));
    Json elsewhere = session.json();
    // The session was created with revision 1, so a save with nobody else writing would come back
    // as revision 2. This answer reports revision 3 with other answers on top, which tells the
    // controller that its own text is not the current one.
    elsewhere["version"] = 3;
    elsewhere["currentRevision"] = 3;
    elsewhere["revisions"].push_back(Json{{"revisionNo", 2}, {"answers", answers("two")}, {"createdAt", 2}});
    elsewhere["revisions"].push_back(Json{{"revisionNo", 3}, {"answers", answers("theirs")}, {"createdAt", 3}});
    service().script({.method = "POST", .path = QStringLiteral("/api/checkins/sessions/") + session.id() + "/revisions",
                      .times = 1, .envelope = Envelope{.data = elsewhere}});
    await(controller->finalize());
    EXPECT_TRUE(controller->state().conflict);
    EXPECT_TRUE(controller->state().dirty);
    EXPECT_EQ(finalizePosts(session), 0);
    EXPECT_EQ(controller->state().answers, answers("mine")) << "the local text stays";
    // The text "theirs" exists only in the scripted answer to the save, so adopting it shows that
    // the controller kept the session that answer brought.
    await(controller->adoptServer());
    EXPECT_EQ(controller->state().answers, answers("theirs"));
    EXPECT_FALSE(controller->state().conflict);
}

TEST_F(CheckinEditorControllerTest, ALegacyCheckinIsSentAgainUnderItsIdAndLeavesTheOlderListOnceAnswered) {
    struct Case {
        const char* name;
        int lostAnswers;
    };
    const Case cases[] = {{"answered at once", 0}, {"the first answer lost", 1}};
    legacyRequests = std::make_shared<TavixPendingCheckinStore>(storage, QStringLiteral("u1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingTavixCheckinRequest request;
        request.checkinId = 1;
        // The case name goes into the id with hyphens for spaces, as in "legacy-answered-at-once".
        // Each case so sends an id of its own, and the second is not taken for a repeat of the
        // first.
        request.requestId = QStringLiteral("legacy-") + QString::fromUtf8(c.name).replace(u' ', u'-');
        request.definitionRevision = 1;
        request.answers = answers("before the upgrade");
        request.requestFeedback = true;
        request.fingerprint = QStringLiteral("fp");
        request.feedbackRequestId = QStringLiteral("feedback-") + request.requestId;
        // The request is written straight into the storage as a list of JSON texts, replacing
        // whatever the previous case left, and before the page opens, because the page looks for
        // it while loading.
        await(storage->set(TavixPendingCheckinStore::key(QStringLiteral("u1")),
                           QStringList{json::dump(request.toJson())}));
        const QString path = QStringLiteral("/api/checkins/1/records");
        const int postsBefore = posts(path).size();
        if (c.lostAnswers > 0) {
            service().script({.method = "POST", .path = path, .times = c.lostAnswers, .envelope = Envelope{}, .dropAfterBytes = 0});
        }
        const auto controller = open(1);
        // The service seeds the user's records with the first request.
        const std::size_t recordsBefore = service().state("tavix_checkin_records")["u1"].size();
        ASSERT_TRUE(controller->state().legacyRequest);
        for (int attempt = 0; attempt < c.lostAnswers; ++attempt) {
            // Each call makes one send. With one lost answer this loop runs once and the call
            // after it succeeds, giving the two posts expected below; with none lost the loop is
            // skipped.
            await(controller->recoverLegacy());
            EXPECT_TRUE(controller->state().legacyRequest) << "kept while no answer came";
            EXPECT_TRUE(await(legacyRequests->find(1)));
            EXPECT_FALSE(controller->state().openRecordId);
        }
        await(controller->recoverLegacy());
        EXPECT_FALSE(controller->state().legacyRequest);
        EXPECT_FALSE(await(legacyRequests->find(1))) << "the older list drops it once answered";
        // The path is the same for both cases, so the posts of earlier cases are cut off first.
        const QList<RecordedRequest> sent = posts(path).mid(postsBefore);
        ASSERT_EQ(sent.size(), c.lostAnswers + 1);
        for (const RecordedRequest& each : sent) {
            EXPECT_EQ(each.json()["requestId"], json::toStd(request.requestId));
            EXPECT_EQ(each.json()["feedbackRequestId"], json::toStd(*request.feedbackRequestId));
            EXPECT_EQ(each.json()["answers"], answers("before the upgrade"));
            EXPECT_EQ(each.json()["requestFeedback"], true);
        }
        const Json records = service().state("tavix_checkin_records")["u1"];
        ASSERT_EQ(records.size(), recordsBefore + 1) << "one record however often it was sent";
        ASSERT_TRUE(controller->state().openRecordId);
        bool served = false;
        for (const Json& record : records) {
            served = served || record.value("recordId", Json()) == json::toStd(*controller->state().openRecordId);
        }
        EXPECT_TRUE(served) << "the page opens the record the service keeps";
    }
}

}  // namespace
}  // namespace verdane::test
