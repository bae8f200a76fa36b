/*
 * Drives the sync engine against a test service and checks what a run leaves behind. A test queues
 * records, may script an answer or set a fault, and calls synchronize(); it then looks at the rows
 * still queued, the requests the service recorded, the records it holds and the local caches. A
 * run probes with GET /api/seeds/all before it freezes and posts batches, so the request counts
 * show how far it came. The clock is the fixture's `now`, moved by hand, because a batch with an
 * uncertain outcome waits for its retry time.
 */
#include "features/offline_records/domain/offline_operation_conflict.h"
#include "tests/features/offline_records/offline_sync_fixture.h"

namespace verdane {
namespace {

using test::await;

class OfflineSyncEngineTest : public test::OfflineSyncFixture {
protected:
    // Two batches: 500 actions with a commitment on the first, then the 501st
    // action with the commitment that needs it, which can only follow the first batch.
    void queueTwoBatches() {
        for (int i = 0; i < 501; ++i) {
            // Three digits keep text order and creation order the same: i = 7 becomes a007,
            // created at kStart + 7. The queue lists by creation time and then id, so a500 is the
            // one action beyond the first 500.
            queueAction(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')), {}, {}, kStart + i);
        }
        // Both are created after the last action, which has kStart + 500, and share one time, so
        // they are listed behind the actions, with c-first ahead of c-last by id.
        queueCommitment("c-first", "a000", kStart + 1000);
        queueCommitment("c-last", "a500", kStart + 1000);
    }
    QList<Json> postedBodies() const {
        QList<Json> bodies;
        for (const test::RecordedRequest& post : service().requests("POST", "/api/offline-records/sync")) {
            bodies.push_back(post.json());
        }
        return bodies;
    }
};

TEST_F(OfflineSyncEngineTest, AnEmptyQueueMakesNoRequest) {
    synchronize();
    EXPECT_TRUE(service().requests("GET", "/api/seeds/all").isEmpty());
    EXPECT_EQ(syncRequests(), 0);
}

TEST_F(OfflineSyncEngineTest, DeliversTheQueueOnceAndAppliesTheReceipts) {
    queueGoal("g1");
    queueAction("a1", {"g1"});
    queueCommitment("c1", "a1");
    synchronize();

    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_EQ(servedIds("goals"), QStringList{"g1"});
    EXPECT_EQ(servedIds("actions"), QStringList{"a1"});
    EXPECT_EQ(servedIds("commitments"), QStringList{"c1"});
    EXPECT_EQ(served("actions")["a1"]["createdAt"], kStart);
    expectCachesMatchService();

    const QList<test::RecordedRequest> posts = service().requests("POST", "/api/offline-records/sync");
    ASSERT_EQ(posts.size(), 1);
    const Json body = posts[0].json();
    EXPECT_EQ(body["goals"][0], goalPayload("g1", kStart));
    EXPECT_EQ(body["actions"].size(), 1u);
    EXPECT_EQ(service().requests("GET", "/api/seeds/all").size(), 1) << "one probe per run";
}

TEST_F(OfflineSyncEngineTest, AFailedProbeNotesTheFailureButKeepsRefusalsAndStates) {
    queueGoal("g1");
    queueGoal("g2");
    // g2 is refused before the run, with its own message and the blocked state, so the test can
    // see whether the failed probe overwrites them.
    await(queue->fail({"g2"}, "GOAL_INVALID", std::nullopt, "名称重复",
                      OfflineFailOptions{.blocked = true, .confirmedNeverCreated = {"g2"}}));
    const std::optional<qint64> retryAt = operation("g2").retryAtMs;
    service().script({.method = "GET", .path = "/api/seeds/all", .status = 503, .body = QByteArray("down")});
    synchronize();

    const OfflineOperation waiting = operation("g1");
    EXPECT_EQ(waiting.state, OfflineOperationState::queued);
    EXPECT_EQ(waiting.errorMessage,
              QStringLiteral("暂时无法连接同步服务，记录仍保存在本机。请查看错误详情或稍后重试。"));
    // No waiting time is set: nothing was posted, so nothing has to be confirmed before the next
    // try. A post with an uncertain outcome waits 30000 ms instead.
    EXPECT_FALSE(waiting.retryAtMs);
    const OfflineOperation refused = operation("g2");
    EXPECT_EQ(refused.errorMessage, QStringLiteral("名称重复"));
    EXPECT_EQ(refused.state, OfflineOperationState::blocked);
    EXPECT_EQ(refused.retryAtMs, retryAt);
    EXPECT_EQ(syncRequests(), 0);
}

// A chain and a bystander: A needs G, C needs A, and B needs nothing. The service refuses G and
// creates nothing of the batch, so the engine blocks G, A and C and posts B again alone.
TEST_F(OfflineSyncEngineTest, ARolledBackBatchBlocksTheFailingRecordsAndWhatDependsOnThem) {
    queueGoal("G", kStart);
    queueAction("A", {"G"}, {}, kStart + 1);
    queueAction("B", {}, {}, kStart + 2);
    queueCommitment("C", "A", kStart + 3);
    fault(Json{{"rejectRecords", Json{{"G", "GOAL_TITLE_TAKEN"}}}});
    synchronize();

    // The first post held all four records and was rolled back; the second holds what does not
    // depend on G.
    EXPECT_EQ(syncRequests(), 2);
    EXPECT_EQ(servedIds("actions"), QStringList{"B"});
    EXPECT_TRUE(servedIds("goals").isEmpty());
    EXPECT_EQ(queuedIds(), (QStringList{"G", "A", "C"}));
    for (const char* id : {"G", "A", "C"}) {
        SCOPED_TRACE(id);
        const OfflineOperation op = operation(id);
        EXPECT_EQ(op.state, OfflineOperationState::blocked);
        EXPECT_TRUE(op.canEdit()) << "the service confirmed it created nothing";
        EXPECT_EQ(op.errorMessage, QStringLiteral("同批记录校验失败"));
    }
    const Json resent = service().requests("POST", "/api/offline-records/sync")[1].json();
    EXPECT_EQ(resent["actions"].size(), 1u);
    EXPECT_EQ(resent["goals"].size(), 0u);
}

TEST_F(OfflineSyncEngineTest, ARefusalWithoutRollbackBlocksTheBatchAndLeavesItToTheUser) {
    queueGoal("g1");
    await(queue->freeze({"g1"}));
    fault(Json{
        {"refuseBatches", Json{{"status", 409}, {"errorCode", "SYNC_LIMIT"}, {"message", "超出上限"}, {"times", 5}}}});
    synchronize();
    OfflineOperation refused = operation("g1");
    EXPECT_EQ(refused.state, OfflineOperationState::blocked);
    EXPECT_EQ(refused.errorMessage, QStringLiteral("超出上限"));
    // Unlike a rolled-back batch, this answer does not say that nothing was created, so the send
    // time stays and the record is closed to ordinary edits.
    EXPECT_FALSE(refused.canEdit()) << "it may have reached the service";
    synchronize();
    EXPECT_EQ(syncRequests(), 1) << "a blocked record is not resent";

    // The user revises it (or discards it) instead of leaving it stuck.
    fault(Json::object());
    // Without this option saveDraft refuses a record that was sent, with OFFLINE_REQUEST_FROZEN.
    // With it the draft goes back to queued and loses its send time, so the next run posts it like
    // a new one.
    OfflineDraftOptions revise;
    revise.reviseRefused = true;
    await(queue->saveDraft(goalPayload("g1", kStart, "Read more"), goalPayload("g1", kStart, "Read more"), "g1",
                           OfflineEntityType::goal, revise));
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_EQ(served("goals")["g1"]["title"], "Read more");
}

TEST_F(OfflineSyncEngineTest, UncertainOutcomesKeepTheBatchFrozenAndResendItUnchanged) {
    struct Case {
        const char* name;
        test::Script script;
        const char* code;
        const char* message;
    };
    // Two ways to lose the outcome. The 503 has an envelope, whose error code is kept while its
    // text "busy" is replaced by the engine's own message. The other connection drops after 5
    // bytes of the body, which leaves no usable answer, so the code is SYNC_UNCONFIRMED.
    const std::vector<Case> cases{
        {"server busy with an envelope",
         {.method = "POST",
          .path = "/api/offline-records/sync",
          .times = 1,
          .status = 503,
          .envelope = test::Envelope{.code = 503, .message = "busy", .errorCode = "SERVICE_BUSY"}},
         "SERVICE_BUSY",
         "服务器暂时无法同步，记录已保留。请稍后重试；持续失败可复制错误详情联系技术支持。"},
        {"connection lost before the answer",
         {.method = "POST",
          .path = "/api/offline-records/sync",
          .times = 1,
          .body = QByteArray("{\"code\":200,\"data\":{}}"),
          .dropAfterBytes = 5},
         "SYNC_UNCONFIRMED",
         "网络中断，正在确认同步结果"},
    };
    // Cases finished so far. A case makes two posts, so case 1 finds its own at index 2 and 3,
    // behind those of case 0.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("g%1").arg(sent);
        queueGoal(id);
        service().script(c.script);
        synchronize();
        const OfflineOperation frozen = operation(id);
        EXPECT_EQ(frozen.state, OfflineOperationState::frozen);
        EXPECT_EQ(frozen.errorMessage, QString::fromUtf8(c.message));
        EXPECT_EQ(frozen.retryAtMs, now + 30000);
        EXPECT_EQ(errorCodeOf(id), c.code);
        // A run before the retry time must add no post: the total stays at 1 in case 0 and at 3 in
        // case 1.
        synchronize();
        EXPECT_EQ(syncRequests(), sent * 2 + 1) << "waits for its retry time";
        // Lands exactly on retryAtMs, so this also shows that the batch is due at that moment and
        // not a millisecond later.
        now += 30000;
        synchronize();
        EXPECT_TRUE(queuedIds().isEmpty());
        const QList<test::RecordedRequest> posts = service().requests("POST", "/api/offline-records/sync");
        ASSERT_EQ(posts.size(), sent * 2 + 2);
        EXPECT_EQ(posts[sent * 2].body, posts[sent * 2 + 1].body) << "resent unchanged";
        ++sent;
    }
}

TEST_F(OfflineSyncEngineTest, AnAnswerLostAfterTheServiceCommittedIsConfirmedByTheResendWithoutDuplicates) {
    queueGoal("g1");
    queueAction("a1", {"g1"});
    // The service stores the batch and then drops one answer, so the engine cannot tell this from
    // a post that did not arrive.
    fault(Json{{"dropAnswers", 1}});
    synchronize();
    EXPECT_EQ(operation("a1").state, OfflineOperationState::frozen);
    EXPECT_EQ(servedIds("actions"), QStringList{"a1"}) << "the service did commit";
    now += 30000;
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_EQ(servedIds("actions"), QStringList{"a1"});
    expectCachesMatchService();
}

TEST_F(OfflineSyncEngineTest, ABatchThatNeedsTheOneBeforeItIsSentWithoutItAndBothAreAcknowledgedInOrder) {
    queueTwoBatches();
    synchronize();

    EXPECT_TRUE(queuedIds().isEmpty());
    const QList<Json> bodies = postedBodies();
    ASSERT_EQ(bodies.size(), 2);
    // The first body takes a000 to a499 and c-first, which depends on a000. That makes 500
    // actions, so a500 and c-last are left for the second.
    EXPECT_EQ(bodies[0]["actions"].size(), 500u);
    ASSERT_EQ(bodies[0]["commitments"].size(), 1u);
    EXPECT_EQ(bodies[0]["commitments"][0]["commitmentId"], "c-first");
    ASSERT_EQ(bodies[1]["actions"].size(), 1u) << "nothing of the first batch again";
    EXPECT_EQ(bodies[1]["actions"][0]["actionId"], "a500");
    ASSERT_EQ(bodies[1]["commitments"].size(), 1u);
    EXPECT_EQ(bodies[1]["commitments"][0]["commitmentId"], "c-last");
    EXPECT_EQ(servedIds("actions").size(), 501);
    EXPECT_EQ(servedIds("commitments"), (QStringList{"c-first", "c-last"}));
    expectCachesMatchService();
}

TEST_F(OfflineSyncEngineTest, WhenAnAcknowledgementFailsItsBatchAndTheOneSentBehindItStayQueuedAndAreResent) {
    queueTwoBatches();
    // Another account's cached action with the id of one in the first batch: that batch's cache write is refused.
    domain::ActionLocalDatasourceImpl otherAccount(database, "u2");
    domain::ActionEntity taken;
    // If the refused cache write were not undone as a whole, other actions of the batch could stay
    // cached; the count of 0 below rules that out.
    taken.id = "a499";
    taken.userId = "u2";
    taken.title = "Theirs";
    taken.timestamp = QDateTime::fromMSecsSinceEpoch(kStart);
    await(otherAccount.addActionToCache(taken));
    synchronize();

    EXPECT_EQ(syncRequests(), 2) << "the second batch went out while the first was being written";
    EXPECT_EQ(queuedIds().size(), 503);
    for (const char* id : {"a000", "a499", "c-first", "a500", "c-last"}) {
        EXPECT_EQ(operation(id).state, OfflineOperationState::frozen) << id;
        EXPECT_EQ(errorCodeOf(id), "SYNC_UNCONFIRMED") << id;
    }
    EXPECT_EQ(cachedActionCount(), 0) << "the second receipt is not written over the unwritten first";
    EXPECT_TRUE(await(commitmentCache->getCachedCommitments()).isEmpty());
    const Json created = service().state("offline_sync")["created"];

    await(otherAccount.removeActionFromCache("a499"));
    now += 30000;
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    EXPECT_EQ(service().state("offline_sync")["created"], created) << "the resent batches create nothing new";
    const QList<Json> bodies = postedBodies();
    ASSERT_EQ(bodies.size(), 4);
    // The split is the same as before: the 501 actions were not dealt out anew, although all were
    // pending together.
    EXPECT_EQ(bodies[2], bodies[0]) << "resent unchanged";
    EXPECT_EQ(bodies[3], bodies[1]);
    expectCachesMatchService();
}

TEST_F(OfflineSyncEngineTest, AReceiptThatDoesNotConfirmExactlyTheSentRecordsIsNotAcknowledged) {
    const Json goal{{"goalId", "g1"}, {"createdAt", kStart}, {"syncedAt", kStart}};
    const auto action = [](const char* id, Json userId = "u1", Json syncedAt = kStart) {
        return Json{
            {"actionId", id}, {"createdAt", kStart}, {"syncedAt", std::move(syncedAt)}, {"userId", std::move(userId)}};
    };
    struct Case {
        const char* name;
        Json answer;
    };
    // Each answer has one defect. In the duplicated and the never-sent case the number of actions
    // is right, two for two, so it is the ids that give the defect away: a2 is unconfirmed in
    // both.
    const std::vector<Case> cases{
        {"an action missing", Json{{"goals", {goal}}, {"actions", {action("a1")}}, {"commitments", Json::array()}}},
        {"a duplicated id",
         Json{{"goals", {goal}}, {"actions", {action("a1"), action("a1")}}, {"commitments", Json::array()}}},
        {"an id never sent",
         Json{{"goals", {goal}}, {"actions", {action("a1"), action("a9")}}, {"commitments", Json::array()}}},
        {"syncedAt not an integer", Json{{"goals", {goal}},
                                         {"actions", {action("a1"), action("a2", "u1", "now")}},
                                         {"commitments", Json::array()}}},
        {"another user's record",
         Json{{"goals", {goal}}, {"actions", {action("a1"), action("a2", "u2")}}, {"commitments", Json::array()}}},
        {"a list missing", Json{{"goals", {goal}}, {"actions", {action("a1"), action("a2")}}}},
    };
    queueGoal("g1");
    queueAction("a1");
    queueAction("a2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().script({.method = "POST",
                          .path = "/api/offline-records/sync",
                          .times = 1,
                          .envelope = test::Envelope{.data = c.answer}});
        synchronize();
        // All three stay, also g1 and a1, which the answer does confirm: a batch is accepted whole
        // or not at all.
        EXPECT_EQ(queuedIds().size(), 3);
        EXPECT_EQ(operation("a1").state, OfflineOperationState::frozen);
        EXPECT_EQ(operation("a1").errorMessage, QStringLiteral("尚未确认完整响应，保留原请求重试"));
        EXPECT_EQ(cachedActionCount(), 0);
        // Reaches the retry time, without which the next case would make no post and leave its
        // script unused.
        now += 30000;
    }
    service().script({.method = "POST",
                      .path = "/api/offline-records/sync",
                      .times = 1,
                      .envelope = test::Envelope{.code = "200", .data = cases[0].answer}});
    synchronize();
    EXPECT_EQ(queuedIds().size(), 3) << "a text code 200 is no success";

    now += 30000;
    const auto complete = [](Json record) {
        record["title"] = "Helped";
        record["type"] = "POSITIVE";
        record["seedIds"] = Json::array({1});
        return record;
    };
    const Json goalWithoutUser{{"goalId", "g1"},
                               {"title", "Read"},
                               {"createdAt", kStart},
                               {"syncedAt", kStart},
                               {"status", "IN_PROGRESS"},
                               {"seedIds", Json::array()},
                               {"customSeedIds", Json::array()},
                               {"milestones", Json::array()}};
    service().script(
        {.method = "POST",
         .path = "/api/offline-records/sync",
         .times = 1,
         .envelope = test::Envelope{.data = Json{{"goals", {goalWithoutUser}},
                                                 {"actions", {complete(action("a1")), complete(action("a2"))}},
                                                 {"commitments", Json::array()}}}});
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty()) << "a goal without userId passes";
}

TEST_F(OfflineSyncEngineTest, APracticeEntryTravelsAloneAndIsKeptAsItsConfirmedDocument) {
    const Json entry{
        {"entryId", "e1"}, {"createdAt", kStart}, {"actions", Json::array({actionPayload("a-in-entry", kStart)})}};
    await(queue->saveDraft(entry, entry, "e1", OfflineEntityType::practiceEntry));
    // The goal is created 1 ms after the entry and still goes first: the batch is sent before the
    // entry, which has an endpoint of its own.
    queueGoal("g1", kStart + 1);
    // Answers for the same path are used in the order they were scripted: the first post gets a
    // receipt for another entry, the resend the right one.
    service().script({.method = "POST",
                      .path = "/api/practice/entries",
                      .times = 1,
                      .envelope = test::Envelope{.data = Json{{"entryId", "other"}, {"syncedAt", kStart}}}});
    service().script({.method = "POST",
                      .path = "/api/practice/entries",
                      .times = 1,
                      .envelope = test::Envelope{.data = Json{{"entryId", "e1"}, {"syncedAt", kStart}}}});
    synchronize();
    EXPECT_EQ(queuedIds(), QStringList{"e1"}) << "the goal went first, the wrong receipt kept the entry";
    EXPECT_EQ(operation("e1").state, OfflineOperationState::frozen);
    EXPECT_EQ(service().requests("POST", "/api/practice/entries")[0].json(), entry) << "its payload as stored";

    now += 30000;
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    // The stored document is the service's answer, with its syncedAt and without the actions of
    // the payload.
    EXPECT_EQ(document(practiceEntriesCollection, "e1"), (Json{{"entryId", "e1"}, {"syncedAt", kStart}}));
    EXPECT_EQ(syncRequests(), 1);
}

TEST_F(OfflineSyncEngineTest, ImagesAreUploadedOneAPassBeforeTheRecordIsSent) {
    QTemporaryDir pictures;
    QStringList paths;
    for (const char* name : {"1.png", "2.png"}) {
        QFile file(pictures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
        paths.push_back(file.fileName());
    }
    queueAction("a1", {}, paths);
    // The second upload fails, and so does the test chain's one repeat of it.
    service().setState("files", Json{{"failUploads", Json::array({2, 3})}});
    // Upload 1 succeeds; uploads 2 and 3 are the second image and its repeat. The action then
    // waits, and the finished image is not uploaded again because it has left the attachments.
    synchronize();
    OfflineOperation waiting = operation("a1");
    EXPECT_EQ(waiting.attachments, QStringList{paths[1]});
    EXPECT_EQ(waiting.errorMessage, QStringLiteral("附件暂未上传，记录仍保存在本机。请查看错误详情后重试。"));
    // A record with an attachment left is held back, as its payload would lack an image name.
    EXPECT_EQ(syncRequests(), 0);

    // The clock was not moved: a failed upload sets no waiting time that would hold this run back.
    // Upload 4 succeeds and the record goes out in the same run.
    synchronize();
    EXPECT_TRUE(queuedIds().isEmpty());
    const Json sent = service().requests("POST", "/api/offline-records/sync")[0].json()["actions"][0];
    ASSERT_EQ(sent["imageNames"].size(), 2u);
    EXPECT_NE(sent["imageNames"][0], sent["imageNames"][1]);
    EXPECT_TRUE(service().state("files")["objects"].contains(sent["imageNames"][1].get<std::string>()));
}

TEST_F(OfflineSyncEngineTest, AnEntryImageNoSingleActionShowsIsReportedOnceAndNotUploaded) {
    // The payload has one action, but the projection shows no picture on it, so the name of an
    // uploaded image would have no place to go.
    const Json payload{{"entryId", "e1"}, {"createdAt", kStart}, {"actions", Json::array({Json{{"actionId", "a1"}}})}};
    const Json projection{{"entryId", "e1"},
                          {"actions", Json::array({Json{{"actionId", "a1"}, {"localImagePaths", Json::array()}}})}};
    await(queue->saveDraft(payload, projection, "e1", OfflineEntityType::practiceEntry,
                           OfflineDraftOptions{.attachments = {"/img/lost.png"}}));
    synchronize();
    synchronize();
    const OfflineOperation entry = operation("e1");
    EXPECT_EQ(entry.state, OfflineOperationState::blocked);
    EXPECT_TRUE(entry.canEdit());
    EXPECT_TRUE(service().requests("POST", "/api/files/actions/upload").isEmpty());
}

TEST_F(OfflineSyncEngineTest, AChangeOfAccountBeforeTheSendIsRecordedAsCancelledNotAsSent) {
    queueGoal("g1");
    // Another account signs in after the batch was frozen, before it is posted.
    engine->setCrashHook([this](const char* point) {
        if (std::string_view(point) == "afterFreeze") {
            session->signIn(login("13800000002"));
        }
    });
    synchronize();

    const OfflineOperation op = operation("g1");
    EXPECT_EQ(syncRequests(), 0);
    EXPECT_EQ(op.state, OfflineOperationState::queued);
    // The freeze had stamped a send time, and it is taken back: a record that keeps one counts as
    // possibly delivered and is closed to edits.
    EXPECT_FALSE(op.attemptedAtMs) << "never sent";
    EXPECT_TRUE(op.canEdit());
    EXPECT_EQ(op.errorMessage, QStringLiteral("账号已切换，本次同步已取消，记录仍保存在本机。"));
}

TEST_F(OfflineSyncEngineTest, DisposingTheEngineCancelsTheOpenRequestAndWritesNothing) {
    queueGoal("g1");
    // The answer is held for two seconds, long enough for the engine to be disposed while the
    // request is open.
    service().script({.method = "POST",
                      .path = "/api/offline-records/sync",
                      .envelope = test::Envelope{.data = Json::object()},
                      .delayMs = 2000});
    auto running = engine->synchronize();
    ASSERT_TRUE(test::spinUntil([this] { return syncRequests() == 1; }));
    engine->dispose();
    await(std::move(running));
    const OfflineOperation op = operation("g1");
    // The post may have been stored, so the batch has to stay frozen. The missing message and
    // retry time show that the cancellation was not written down as a failure.
    EXPECT_EQ(op.state, OfflineOperationState::frozen);
    EXPECT_FALSE(op.errorMessage);
    EXPECT_FALSE(op.retryAtMs);
    await(engine->synchronize());
    EXPECT_EQ(service().requests("GET", "/api/seeds/all").size(), 1) << "a disposed engine does nothing";
}

}  // namespace
}  // namespace verdane
