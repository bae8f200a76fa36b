// The check-in session journal against the test service: what is stored
// before a send, which failures keep the record for a resend, which refusals
// end it, the open-draft walk and the feedback journal.
#include "tests/features/checkins/checkin_repository_fixture.h"

#include "core/error/platform_errors.h"

namespace verdane::test {
namespace {

class CheckinSessionRepositoryTest : public CheckinRepositoryFixture {};

// Takes one session through create, revise and finalize, then checks the recorded requests and
// what remains in the local store.
TEST_F(CheckinSessionRepositoryTest, WritesSendTheirBodiesAndLeaveNoJournal) {
    const CheckinSession created = await(repository->create(1, 1, answers("first")));
    const CheckinSession revised = await(repository->revise(created, answers("second")));
    EXPECT_EQ(revised.currentRevision(), 2);
    EXPECT_EQ(revised.answers(), answers("second"));
    const CheckinSession finalized = await(repository->finalize(revised, false));
    EXPECT_EQ(finalized.status(), QStringLiteral("FINALIZED"));
    ASSERT_TRUE(finalized.finalRecord());
    EXPECT_FALSE(journal(1));

    const RecordedRequest create = posts(QStringLiteral("/api/checkins/1/sessions")).at(0);
    // A create has no earlier version to be based on, so it carries no If-Match. The revise sends
    // version 1, and the finalize sends 2 because the revise moved the version on.
    EXPECT_FALSE(create.hasHeader("If-Match"));
    EXPECT_EQ(create.json()["definitionRevision"], 1);
    EXPECT_EQ(create.json()["answers"], answers("first"));
    const QString base = QStringLiteral("/api/checkins/sessions/") + created.id();
    const RecordedRequest revise = posts(base + QStringLiteral("/revisions")).at(0);
    EXPECT_EQ(revise.header("If-Match"), QByteArray("1"));
    EXPECT_EQ(revise.json().size(), 2U) << "requestId and answers";
    const RecordedRequest finalize = posts(base + QStringLiteral("/finalize")).at(0);
    EXPECT_EQ(finalize.header("If-Match"), QByteArray("2"));
    EXPECT_EQ(finalize.json()["requestFeedback"], false);
    // Without feedback the key is left out altogether, not sent as null.
    EXPECT_FALSE(finalize.json().contains("feedbackRequestId"));
    // Each new operation needs an id of its own, since a repeated id is how the service recognises
    // a resend.
    EXPECT_NE(create.json()["requestId"], revise.json()["requestId"]);

    // On success the operation moves from the pending journal to a receipt under the check-in id.
    // One attempt shows that nothing had to be resent.
    const std::optional<Json> receipt = await(documents->get(checkin_collections::receipts, "1"));
    ASSERT_TRUE(receipt);
    EXPECT_EQ((*receipt)["operation"]["attempts"], 1);
    // The session copy is stored under the session id, whereas journal and receipt use the
    // check-in id.
    EXPECT_TRUE(await(documents->get(checkin_collections::sessions, created.id())));
}

TEST_F(CheckinSessionRepositoryTest, FinalizeWithFeedbackCarriesANewFeedbackRequestId) {
    const CheckinSession created = await(repository->create(1, 1, answers("x")));
    await(repository->finalize(created, true));
    const Json body = posts(QStringLiteral("/api/checkins/sessions/") + created.id() + "/finalize").at(0).json();
    EXPECT_EQ(body["requestFeedback"], true);
    ASSERT_TRUE(body["feedbackRequestId"].is_string());
    // One body carries two ids, one for the finalize and one for the feedback it asks for, and
    // they must not be the same.
    EXPECT_NE(body["feedbackRequestId"], body["requestId"]);
}

TEST_F(CheckinSessionRepositoryTest, ALostReviseIsSentOnceMoreWithTheSameRequest) {
    const CheckinSession created = await(repository->create(1, 1, answers("first")));
    const QString path = QStringLiteral("/api/checkins/sessions/") + created.id() + "/revisions";
    // Two dropped answers cover the first send and the automatic repeat. With only one dropped,
    // the repeat would succeed and no record would be left to test.
    service().script({.method = "POST", .path = path, .times = 2, .envelope = Envelope{}, .dropAfterBytes = 0});
    const UserApiException failure = failureOf(repository->revise(created, answers("second")));
    EXPECT_TRUE(failure.networkUnavailable());
    const QList<RecordedRequest> sent = posts(path);
    ASSERT_EQ(sent.size(), 2);
    // The repeat must be the same request, with the same id and the same version. Under a new id,
    // a first send that had in fact been committed would be applied twice.
    EXPECT_EQ(sent[0].json()["requestId"], sent[1].json()["requestId"]);
    EXPECT_EQ(sent[0].header("If-Match"), sent[1].header("If-Match"));
    const std::optional<Json> record = journal(1);
    ASSERT_TRUE(record);
    // Both sends are counted. The outcome is unknown after a lost connection, so the record is
    // marked for automatic recovery.
    EXPECT_EQ((*record)["attempts"], 2);
    EXPECT_EQ((*record)["autoRecover"], true);

    // The next write is refused until the record is recovered; then it goes through.
    EXPECT_EQ(failureOf(repository->revise(created, answers("third"))).message(), QStringLiteral("请先恢复上次操作结果"));
    // Asking for a quote is held back as well, although it writes no answers, because the
    // session's real state is not known until recovery.
    EXPECT_EQ(failureOf(repository->quote(created)).message(), QStringLiteral("请先恢复上次操作结果"));
    const Json answer = await(repository->recover(1));
    // Revision 2 is the recovered "second" write; the refused "third" never became a revision. The
    // resend, the third one on this path, still uses the first request id.
    EXPECT_EQ(answer["currentRevision"], 2);
    EXPECT_FALSE(journal(1));
    EXPECT_EQ(posts(path).last().json()["requestId"], sent[0].json()["requestId"]);
}

TEST_F(CheckinSessionRepositoryTest, FirstAttemptFailuresTable) {
    // Each row refuses a first create with one status and error code, and states what must become
    // of its journal record.
    struct Case {
        const char* name;
        int status;
        const char* code;
        // When kept is false the record must be gone, and the two columns after it are not
        // checked.
        bool kept;
        // Empty means that the record must not be marked as rejected; true means that it is marked
        // and also stores the error code.
        std::optional<bool> rejected;
        bool autoRecover;
    };
    // The status alone does not decide: both 409 rows keep the record, but only the one in
    // progress is recovered automatically. The form rejection may drop its record because this is
    // the first attempt, so no earlier send can have been committed.
    const Case cases[] = {
        {"request conflict is not a refusal", 409, "CLIENT_REQUEST_CONFLICT", true, std::nullopt, false},
        {"a definitive form rejection drops the record", 400, "TAVIX_FORM_REQUIRED", false, std::nullopt, false},
        {"an AUTH_ refusal is rejected", 403, "AUTH_FORBIDDEN", true, true, false},
        {"busy service recovers", 503, "SERVICE_BUSY", true, std::nullopt, true},
        {"throttled recovers", 429, "TOO_MANY", true, std::nullopt, true},
        {"in progress recovers", 409, "CLIENT_REQUEST_IN_PROGRESS", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row left behind. With a pending record in place, create would
        // be refused locally and the scripted answer would never be used.
        await(documents->remove(checkin_collections::pending, "1"));
        service().script({.method = "POST", .path = "/api/checkins/1/sessions", .times = 1, .status = c.status,
                          .envelope = Envelope{.code = c.status, .message = "refused", .errorCode = c.code}});
        const UserApiException failure = failureOf(repository->create(1, 1, answers("x")));
        EXPECT_EQ(failure.errorCode(), QString::fromLatin1(c.code));
        const std::optional<Json> record = journal(1);
        ASSERT_EQ(record.has_value(), c.kept);
        if (!record) {
            continue;
        }
        // A refusal that arrives as an answer is not repeated at once, unlike a dropped
        // connection, which counts two attempts.
        EXPECT_EQ((*record)["attempts"], 1);
        // The default makes a missing key count as not rejected, so the row passes whether the
        // mark is absent or false.
        EXPECT_EQ(record->value("rejected", Json()) == Json(true), c.rejected.value_or(false));
        EXPECT_EQ((*record)["autoRecover"], c.autoRecover);
        if (c.rejected) {
            EXPECT_EQ((*record)["errorCode"], c.code);
        }
    }
}

TEST_F(CheckinSessionRepositoryTest, AFormRejectionOnAReplayKeepsTheRecordForReview) {
    // Both sends of the create are lost, which brings the record to two attempts. The refusal
    // scripted next therefore meets the third, a replay.
    service().script({.method = "POST", .path = "/api/checkins/1/sessions", .times = 2, .envelope = Envelope{}, .dropAfterBytes = 0});
    failureOf(repository->create(1, 1, answers("x")));
    service().script({.method = "POST", .path = "/api/checkins/1/sessions", .times = 1, .status = 400,
                      .envelope = Envelope{.code = 400, .message = "必填", .errorCode = "TAVIX_FORM_REQUIRED"}});
    failureOf(repository->recover(1));
    const std::optional<Json> record = journal(1);
    // The same code drops the record on a first attempt. Here an earlier send may have reached the
    // service and been committed with its answer lost, so the refusal does not prove that nothing
    // was stored.
    ASSERT_TRUE(record) << "a replay never drops the record";
    // Sending the same answers again would not cure a form rejection, so automatic recovery is
    // switched off and the record waits for the user.
    EXPECT_EQ((*record)["autoRecover"], false);
    EXPECT_EQ((*record)["attempts"], 3);
    EXPECT_FALSE(record->contains("rejected"));

    // Refused on a replay: the user can still review it, so the check-in is never locked for good.
    EXPECT_EQ(await(repository->reviewRejected(1)), std::nullopt);
    EXPECT_FALSE(journal(1));
}

TEST_F(CheckinSessionRepositoryTest, AStaleReplayRefusedByTheVersionCanBeReviewed) {
    const CheckinSession created = await(repository->create(1, 1, answers("a")));
    const QString path = QStringLiteral("/api/checkins/sessions/") + created.id() + "/revisions";
    // A busy answer keeps the revise in the journal with version 1 as its base, while the session
    // itself does not change.
    service().script({.method = "POST", .path = path, .times = 1, .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy", .errorCode = "SERVICE_BUSY"}});
    failureOf(repository->revise(created, answers("b")));
    // Another device moves the session on.
    const auto otherDevice = std::make_shared<CheckinSessionRepository>(
        std::make_shared<UserApi>(chain.client, QStringLiteral("u1")),
        std::make_shared<AccountDocumentStore>(database, QStringLiteral("device-2")));
    // The second repository has its own document scope, so the pending record does not block it.
    // Its revise moves the session from version 1 to 2, which makes the version stored in the
    // first journal stale.
    await(otherDevice->revise(created, answers("elsewhere")));
    EXPECT_EQ(failureOf(repository->recover(1)).errorCode(), QStringLiteral("CHECKIN_SESSION_VERSION_CONFLICT"));
    // The review returns the session as the service now holds it and closes the record. The
    // answers "b" are given up in favour of "elsewhere".
    const std::optional<CheckinSession> reviewed = await(repository->reviewRejected(1));
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(reviewed->answers(), answers("elsewhere"));
    EXPECT_FALSE(journal(1));
}

// A page that started a write and then went lets its repository go before
// the answer arrives; the write still ends as it would have, journal and all.
TEST_F(CheckinSessionRepositoryTest, AWriteOutlivesTheRepositoryThatStartedIt) {
    // The temporary repository ends with this statement, before the task is started below, so the
    // task itself has to keep alive whatever it still needs.
    auto creating = makeRepository()->create(1, 1, answers("a"));
    auto created = startTask(std::move(creating));
    finish(created);
    ASSERT_FALSE(created.error());
    EXPECT_EQ(created.value()->answers(), answers("a"));
    EXPECT_FALSE(journal(1));
    // These reads go through the fixture's own document store and show that the bookkeeping after
    // the answer was also completed, not just the request.
    EXPECT_TRUE(await(documents->get(checkin_collections::receipts, "1")));
    EXPECT_TRUE(await(documents->get(checkin_collections::sessions, created.value()->id())));

    // Feedback has a journal of its own, so the same lifetime rule is checked for it separately.
    auto ordering = makeRepository()->feedback("r-1", QStringLiteral("q-1"), QStringLiteral("req-1"));
    auto ordered = startTask(std::move(ordering));
    finish(ordered);
    ASSERT_FALSE(ordered.error());
    EXPECT_EQ(posts(QStringLiteral("/api/checkins/records/r-1/feedback")).size(), 1);
    EXPECT_FALSE(await(repository->pendingFeedback("r-1")));
}

TEST_F(CheckinSessionRepositoryTest, TheLockRefusesASecondOperationAtOnce) {
    // The delay keeps the first create in flight long enough for a second operation to meet its
    // lock.
    service().script({.method = "POST", .path = "/api/checkins/1/sessions", .times = 1,
                      .envelope = Envelope{.data = {{"sessionId", "s-lock"}, {"checkinId", 1}, {"revisions", Json::array()}}},
                      .delayMs = 300});
    auto first = repository->create(1, 1, answers("a"));
    auto started = startTask(std::move(first));
    // Waits until the service has recorded the POST. Calling recover earlier could find the lock
    // not yet taken.
    spinUntil([&] { return !posts("/api/checkins/1/sessions").isEmpty(); });
    // The second call fails while the first is still running; it neither waits in line nor resends
    // the record of the write in flight.
    const UserApiException busy = failureOf(repository->recover(1));
    EXPECT_EQ(busy.message(), QStringLiteral("正在处理这项打卡，请稍候"));
    // The failure is local, so it must not look like a lost connection to a caller that reacts to
    // networkUnavailable.
    EXPECT_FALSE(busy.networkUnavailable());
    // The first write has to end before the test does, and it must still clear its own record
    // after the refused call.
    finish(started);
    EXPECT_FALSE(journal(1));
}

TEST_F(CheckinSessionRepositoryTest, AdviceChecksTheQuoteAndSendsTheMaximumAsANumber) {
    const CheckinSession session = await(repository->create(3, 1, answers("a")));
    const CheckinAdviceQuote quote = await(repository->quote(session));
    // The quote request is a POST with an empty body; the session is named by the path alone.
    EXPECT_EQ(posts(QStringLiteral("/api/checkins/sessions/") + session.id() + "/advice-quote").at(0).body, QByteArray());
    // The last argument is the current time. Passing expiresAt itself hits the limit exactly,
    // where a quote already counts as expired.
    EXPECT_EQ(failureOf(repository->advice(session, quote, quote.json()["expiresAt"].get<qint64>())).message(),
              QStringLiteral("答案或报价已变化，请重新报价并确认"));
    const CheckinSession revised = await(repository->revise(session, answers("b")));
    // Time 0 rules out expiry, so this refusal comes from the revision: the quote was made for
    // revision 1 and the session is now at 2.
    EXPECT_EQ(failureOf(repository->advice(revised, quote, 0)).message(), QStringLiteral("答案或报价已变化，请重新报价并确认"));
    // Both refusals are made before sending, so no advice can be charged on an outdated quote.
    EXPECT_TRUE(posts(QStringLiteral("/api/checkins/sessions/") + session.id() + "/advices").isEmpty());

    const CheckinAdviceQuote fresh = await(repository->quote(revised));
    const Json answer = await(repository->advice(revised, fresh, 0));
    EXPECT_EQ(answer["status"], "PENDING");
    const Json body = posts(QStringLiteral("/api/checkins/sessions/") + session.id() + "/advices").at(0).json();
    EXPECT_EQ(body["quoteId"], json::toStd(fresh.id()));
    // The quote's price arrives as text but is sent back as a JSON real, so its type is checked
    // before its value.
    EXPECT_TRUE(body["maximumAcceptedCharge"].is_number_float());
    EXPECT_DOUBLE_EQ(body["maximumAcceptedCharge"].get<double>(), 1.5);
}

TEST_F(CheckinSessionRepositoryTest, OpenDraftWalksEveryPageAskingForOpenSessions) {
    EXPECT_EQ(await(repository->openDraft(1)), std::nullopt);
    const CheckinSession first = await(repository->create(1, 1, answers("a")));
    // The session still exists on the service but is no longer open, so the search below must not
    // return it.
    await(repository->finalize(first, false));
    // Plants a pointer to a session that is not among the open ones. A search that finds no draft
    // has to remove it, or it would go on naming a session that cannot be resumed.
    await(documents->put(checkin_collections::openSession, "1", Json{{"sessionId", "gone"}}));
    EXPECT_EQ(await(repository->openDraft(1)), std::nullopt);
    EXPECT_FALSE(await(documents->get(checkin_collections::openSession, "1"))) << "the pointer goes";

    const CheckinSession draft = await(repository->create(1, 1, answers("b")));
    const std::optional<CheckinSession> found = await(repository->openDraft(1));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id(), draft.id());
    // A successful search writes the pointer again, now naming the draft it found.
    EXPECT_EQ(await(documents->get(checkin_collections::openSession, "1")), (Json{{"sessionId", json::toStd(draft.id())}}));
    // No session id is given, so the check-in alone has to lead to the draft found just before.
    const std::optional<CheckinSession> cached = await(repository->cachedSession(1, std::nullopt));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->id(), draft.id());
    // The id is valid but belongs to check-in 1. Asking for it under check-in 2 gives nothing, so
    // answers cannot end up under the wrong check-in.
    EXPECT_EQ(await(repository->cachedSession(2, draft.id())), std::nullopt) << "another check-in's session";

    // Page 2 still asks for open sessions only.
    service().script({.method = "GET", .path = "/api/checkins/2/sessions?page=1&size=100&openOnly=true", .times = 1,
                      .envelope = Envelope{.data = {{"content", Json::array()}, {"number", 0}, {"totalElements", 0}, {"last", false}}}});
    // An empty page that claims more will follow is an inconsistent answer. The walk must stop
    // with an error instead of asking for further pages or reporting that there is no draft.
    try {
        await(repository->openDraft(2));
        ADD_FAILURE() << "an empty page that is not the last";
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("分页记录不完整"));
    }
    // The query counts pages from 1 and the answer from 0, so page=1 is answered with number 0.
    // The session is cancelled and one more is announced, so the walk goes on to page 2.
    service().script({.method = "GET", .path = "/api/checkins/2/sessions?page=1&size=100&openOnly=true", .times = 1,
                      .envelope = Envelope{.data = {{"content", Json::array({Json{{"sessionId", "s"}, {"checkinId", 2}, {"status", "CANCELED"}}})},
                                                    {"number", 0}, {"totalElements", 2}, {"last", false}}}});
    // Page 2 repeats the id "s". The total of 2 adds up, but only one distinct session was seen,
    // so another may have been missed and the result cannot be relied on.
    service().script({.method = "GET", .path = "/api/checkins/2/sessions?page=2&size=100&openOnly=true", .times = 1,
                      .envelope = Envelope{.data = {{"content", Json::array({Json{{"sessionId", "s"}, {"checkinId", 2}, {"status", "CANCELED"}}})},
                                                    {"number", 1}, {"totalElements", 2}, {"last", true}}}});
    try {
        await(repository->openDraft(2));
        ADD_FAILURE() << "a repeated session id";
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("历史分页含重复记录，请刷新重试"));
    }
    // Number 1 is the answer to page=2, not page=1. It is refused although the page is empty and
    // marked as the last, which would otherwise read as no open draft.
    service().script({.method = "GET", .path = "/api/checkins/2/sessions?page=1&size=100&openOnly=true", .times = 1,
                      .envelope = Envelope{.data = {{"content", Json::array()}, {"number", 1}, {"last", true}}}});
    try {
        await(repository->openDraft(2));
        ADD_FAILURE() << "a page numbered wrong";
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("分页记录不完整"));
    }
}

// An unencoded slash in an id would add a path segment and a question mark would start the query,
// so the request would go to another address. A space becomes %20, not a plus sign. The kill test
// starts its child with this test's name in the filter, so the two must be renamed together.
TEST_F(CheckinSessionRepositoryTest, SessionIdsTravelAsOneEncodedSegment) {
    EXPECT_EQ(CheckinSessionRepository::sessionPath(QStringLiteral("a/b?c"), QStringLiteral("cancel")),
              QStringLiteral("/checkins/sessions/a%2Fb%3Fc/cancel"));
    EXPECT_EQ(CheckinSessionRepository::recordPath(QStringLiteral("r 1")), QStringLiteral("/checkins/records/r%201"));
}

TEST_F(CheckinSessionRepositoryTest, FeedbackJournalResendsTheStoredOrder) {
    const QString path = QStringLiteral("/api/checkins/records/r-1/feedback");
    // With no stored order and no request id there is nothing to send, so the call fails with a
    // prompt to confirm the quote first.
    EXPECT_EQ(failureOf(repository->feedback("r-1", std::nullopt, std::nullopt)).message(),
              QStringLiteral("请先确认最终反馈报价"));
    // One dropped answer is enough here: feedback is not repeated at once, so the order stays in
    // its journal after a single send.
    service().script({.method = "POST", .path = path, .times = 1, .envelope = Envelope{}, .dropAfterBytes = 0});
    failureOf(repository->feedback("r-1", QStringLiteral("q-1"), QStringLiteral("req-1")));
    EXPECT_EQ(posts(path).size(), 1) << "no immediate second send for feedback";
    // The new ids are ignored while an order is pending. The stored req-1 and q-1 go out again, so
    // an order whose answer was lost is not placed a second time under another id.
    await(repository->feedback("r-1", QStringLiteral("q-other"), QStringLiteral("req-other")));
    const QList<RecordedRequest> sent = posts(path);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].json(), (Json{{"requestId", "req-1"}, {"quoteId", "q-1"}}));
    EXPECT_FALSE(await(repository->pendingFeedback("r-1")));
}

TEST_F(CheckinSessionRepositoryTest, AQuoteRefusalRejectsFeedbackOnAnyAttempt) {
    const QString path = QStringLiteral("/api/checkins/records/r-1/feedback");
    service().script({.method = "POST", .path = path, .times = 1, .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy"}});
    // The quote id may be left out as long as there is a request id; this order is sent and
    // answered as busy.
    failureOf(repository->feedback("r-1", std::nullopt, QStringLiteral("req-1")));
    // A busy answer says nothing final about the order, so it stays pending without the rejected
    // mark.
    EXPECT_FALSE(await(repository->pendingFeedback("r-1"))->contains("rejected"));
    service().script({.method = "POST", .path = path, .times = 1, .status = 409,
                      .envelope = Envelope{.code = 409, .message = "expired", .errorCode = "TAVIX_FEEDBACK_QUOTE_EXPIRED"}});
    // No ids are needed now because the stored order is resent. Its quote has expired, which marks
    // it rejected although this is a replay; a form rejection of a replayed create leaves no such
    // mark.
    failureOf(repository->feedback("r-1", std::nullopt, std::nullopt));
    EXPECT_EQ((*await(repository->pendingFeedback("r-1")))["rejected"], true);
    // A rejected order is not removed by itself; it stays until this call clears it.
    await(repository->clearRejectedFeedback("r-1"));
    EXPECT_FALSE(await(repository->pendingFeedback("r-1")));
    // The record is read from the service exactly once over the whole sequence of two sends and
    // the clearing.
    EXPECT_EQ(service().requests("GET", "/api/checkins/records/r-1").size(), 1);
}

TEST_F(CheckinSessionRepositoryTest, AnotherAccountOrServerSeesNoJournal) {
    // Create repeats a lost send once, so both answers must be dropped for a record to stay
    // behind.
    service().script({.method = "POST", .path = "/api/checkins/1/sessions", .times = 2, .envelope = Envelope{}, .dropAfterBytes = 0});
    failureOf(repository->create(1, 1, answers("x")));
    ASSERT_TRUE(journal(1));
    // The same database and the same key "1" are used, and only the scope differs. It is made from
    // the server address and the user id, so changing either one hides the record and keeps one
    // account's write from being resent by another.
    AccountDocumentStore otherUser(database, readAccountScope(service().url("/api"), QStringLiteral("u2")));
    AccountDocumentStore otherServer(database, readAccountScope(QStringLiteral("https://elsewhere/api"), QStringLiteral("u1")));
    EXPECT_FALSE(await(otherUser.get(checkin_collections::pending, "1")));
    EXPECT_FALSE(await(otherServer.get(checkin_collections::pending, "1")));
}

}  // namespace
}  // namespace verdane::test
