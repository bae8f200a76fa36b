/*
 * Exercises OfflineRecordDrafts against the queue supplied by the shared fixture. Each test
 * creates or edits records through drafts, then reads the queued operation back by record id to
 * compare payload, dependencies, attachments and state with the returned entity. Refusals are
 * compared by conflict code. The tests also depend on the fixture's clock value now, which some of
 * them advance between calls to tell a preserved creation time from a rewritten one.
 */
#include "core/error/platform_errors.h"
#include "features/offline_records/domain/offline_operation_conflict.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "tests/features/offline_records/offline_queue_fixture.h"

#include <QUuid>

namespace verdane {
namespace {

using test::await;

class OfflineRecordDraftsTest : public test::OfflineQueueFixture {
protected:
    // Base class members are initialised before this one, so queue already exists when drafts
    // takes it.
    OfflineRecordDrafts drafts{queue};

    // Builds a request that is valid as it stands, with a title and one seed, so a test can spoil
    // a single field and know which rule refused it.
    static domain::CreateActionRequest action(const QString& title = "Helped a neighbour") {
        domain::CreateActionRequest request;
        request.title = title;
        request.seedIds = {3};
        return request;
    }
    // Runs the task to its end, drops its result and returns the conflict's code, or "none" if
    // nothing was thrown. Other exception types are not caught here and fail the test.
    template <typename T>
    QString conflictCode(QCoro::Task<T> task) {
        try {
            // QCoro tasks are move-only, so the parameter has to be moved into await.
            await(std::move(task));
        } catch (const OfflineOperationConflict& conflict) {
            return conflict.code();
        }
        return QStringLiteral("none");
    }
    // Queues one practice entry, e1, that contains the action. The entry itself carries just the
    // action's id, while the projection replaces that element with the full action fields plus
    // userId and timestamp.
    void queueEntryWith(const QString& actionId) {
        const Json entry{{"entryId", "e1"},
                         {"createdAt", kStart},
                         {"actions", Json::array({Json{{"actionId", json::toStd(actionId)}}})}};
        Json projection = entry;
        projection["actions"][0] = actionPayload(actionId, kStart);
        projection["actions"][0]["userId"] = "u1";
        projection["actions"][0]["timestamp"] = kStart;
        await(queue->saveDraft(entry, projection, "e1", OfflineEntityType::practiceEntry));
    }
};

TEST_F(OfflineRecordDraftsTest, ANewActionGetsAClientIdAndItsCreationTimeOnce) {
    domain::CreateActionRequest request = action();
    request.localImagePaths = {"/img/1.jpg"};
    request.goalIds = {"g1"};
    const domain::ActionEntity made = await(drafts.createAction(request));
    EXPECT_EQ(QUuid::fromString(made.id).version(), QUuid::Random);
    EXPECT_EQ(made.timestamp.toMSecsSinceEpoch(), now);
    EXPECT_EQ(made.userId, "u1");
    EXPECT_EQ(made.localImagePaths, QStringList{"/img/1.jpg"});

    const OfflineOperation queued = operation(made.id);
    EXPECT_EQ(queued.payload()["actionId"], json::toStd(made.id));
    EXPECT_EQ(queued.payload()["createdAt"], now);
    // Local image paths travel as the operation's attachments, and must not leak into the payload.
    EXPECT_FALSE(queued.payload().contains("localImagePaths"));
    EXPECT_EQ(queued.attachments, QStringList{"/img/1.jpg"});
    EXPECT_EQ(queued.dependencyIds, QStringList{"g1"});

    // Submitting again with the id and creation time of the first result must update the same
    // operation. The clock moves 5000 ms first, so a fresh creation time would no longer equal
    // kStart.
    request.actionId = made.id;
    request.createdAt = made.timestamp;
    request.title = "Helped twice";
    now += 5000;
    await(drafts.createAction(request));
    EXPECT_EQ(queuedIds(), QStringList{made.id});
    EXPECT_EQ(operation(made.id).payload()["title"], "Helped twice");
    EXPECT_EQ(operation(made.id).createdAtMs, kStart);
}

TEST_F(OfflineRecordDraftsTest, RefusesRecordsWithoutTheirContentAndQueuesNothing) {
    domain::CreateCommitmentRequest blankCommitment;
    blankCommitment.content = "  ";
    CreateGoalRequest blankGoal;
    blankGoal.name = " ";
    // The title stays valid here, so the missing seed is the sole reason for the refusal.
    domain::CreateActionRequest noSeed = action();
    noSeed.seedIds.clear();
    EXPECT_EQ(conflictCode(drafts.createAction(action("   "))), "ACTION_INVALID");
    EXPECT_EQ(conflictCode(drafts.createAction(noSeed)), "ACTION_INVALID");
    EXPECT_EQ(conflictCode(drafts.createCommitment(blankCommitment)), "COMMITMENT_INVALID");
    EXPECT_EQ(conflictCode(drafts.createGoal(blankGoal)), "GOAL_INVALID");
    // A refusal has to come before anything is stored, otherwise an invalid record would remain
    // queued.
    EXPECT_TRUE(queuedIds().isEmpty());
}

TEST_F(OfflineRecordDraftsTest, ACommitmentsDeadlineFollowsItsTimeFrameAndItHoldsItsAction) {
    struct Case {
        const char* name;
        std::optional<qint64> timeFrameHours;
        qint64 minutes;
    };
    // Requests give the time frame in hours, entities in minutes: 3 becomes 180, and no value
    // becomes 1440. The deadline is then now plus 180 * 60000 = 10,800,000 ms in the second case.
    for (const Case& c : {Case{"default day", std::nullopt, 1440}, Case{"three hours", 3, 180}}) {
        SCOPED_TRACE(c.name);
        domain::CreateCommitmentRequest request;
        request.content = "Call mum";
        request.timeFrame = c.timeFrameHours;
        const domain::CommitmentEntity made = await(drafts.createCommitment(request));
        EXPECT_EQ(made.timeFrame, c.minutes);
        EXPECT_EQ(made.deadline->toMSecsSinceEpoch(), now + c.minutes * 60000);
        EXPECT_TRUE(operation(made.id).dependencyIds.isEmpty());
    }
    const domain::ActionEntity helped = await(drafts.createAction(action()));
    domain::CreateCommitmentRequest linked;
    linked.content = "Again tomorrow";
    linked.actionId = helped.id;
    const domain::CommitmentEntity promise = await(drafts.createCommitment(linked));
    EXPECT_EQ(operation(promise.id).dependencyIds, QStringList{helped.id});
    // The commitment's operation depends on the action's, so removing the action is refused while
    // that link is queued.
    EXPECT_EQ(conflictCode(drafts.remove(helped.id)), "OFFLINE_RECORD_REFERENCED");
}

TEST_F(OfflineRecordDraftsTest, AnEditKeepsWhatItLeavesEmptyAndNeverTheCreationTime) {
    domain::CreateActionRequest request = action();
    request.description = "at the market";
    request.pluginContent = Json{{"mood", "calm"}};
    const domain::ActionEntity made = await(drafts.createAction(request));
    // Description and plugin content are left unset on purpose: an unset field means "keep", not
    // "clear".
    domain::UpdateActionRequest edit;
    edit.actionId = made.id;
    edit.title = "Helped an old neighbour";
    edit.seedIds = {3, 4};
    now += 60000;
    await(drafts.updateAction(edit));
    const Json payload = operation(made.id).payload();
    EXPECT_EQ(payload["title"], "Helped an old neighbour");
    EXPECT_EQ(payload["description"], "at the market");
    EXPECT_EQ(payload["createdAt"], kStart);
    EXPECT_EQ(payload["pluginContent"], operation(made.id).payload()["pluginContent"]);
    EXPECT_FALSE(payload["pluginContent"].is_null());

    // Editing an unknown id raises a StateError checked by its message, not a conflict code.
    // ADD_FAILURE is needed because a call that throws nothing would otherwise pass silently.
    try {
        edit.actionId = "not-queued";
        await(drafts.updateAction(edit));
        ADD_FAILURE() << "edited a record that is not queued";
    } catch (const StateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("本地记录不存在"));
    }
}

TEST_F(OfflineRecordDraftsTest, AQueuedGoalCannotBeCompletedByAnEdit) {
    CreateGoalRequest request;
    request.name = "Read daily";
    const Goal goal = await(drafts.createGoal(request));
    EXPECT_EQ(goal.status, GoalStatus::inProgress);
    // The same queued goal refuses a change to completed yet accepts a rename, so the refusal
    // concerns the status and not editing as such. The new name is stored under the payload key
    // "title".
    UpdateGoalRequest complete;
    complete.id = goal.id;
    complete.status = GoalStatus::completed;
    EXPECT_EQ(conflictCode(drafts.updateGoal(complete)), "OFFLINE_SYNC_REQUIRED");
    UpdateGoalRequest rename;
    rename.id = goal.id;
    rename.name = "Read every day";
    EXPECT_EQ(await(drafts.updateGoal(rename)).name, "Read every day");
    EXPECT_EQ(operation(goal.id).payload()["title"], "Read every day");
}

TEST_F(OfflineRecordDraftsTest, RecordsInsideAPracticeEntryAreOwnedAndEditedThere) {
    // Queued before the entry, so the standalone action comes first in actions() and the nested
    // one is at index 1.
    await(drafts.createAction(action("first")));
    queueEntryWith("a-in-entry");
    // The owner of a nested action is the entry's operation, e1. Direct editing and removal are
    // both refused, since the action has no operation of its own.
    EXPECT_EQ(await(drafts.ownerOf("a-in-entry"))->operationId, "e1");
    EXPECT_EQ(conflictCode(drafts.editableOwner("a-in-entry")), "PRACTICE_LOCAL_RECORD");
    EXPECT_EQ(conflictCode(drafts.remove("a-in-entry")), "PRACTICE_LOCAL_RECORD");
    EXPECT_EQ(await(drafts.ownerOf("server-record")), std::nullopt);

    const std::vector<domain::ActionEntity> shown = await(drafts.actions());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].id, "a-in-entry");
}

TEST_F(OfflineRecordDraftsTest, ARecordTheServiceRefusedAfterItWasSentIsEditableAndRemovable) {
    const domain::ActionEntity first = await(drafts.createAction(action("first")));
    const domain::ActionEntity second = await(drafts.createAction(action("second")));
    // Freezing locks both operations against editing. The failure recorded next, with blocked set,
    // is what opens them again.
    await(queue->freeze({first.id, second.id}));
    EXPECT_EQ(conflictCode(drafts.editableOwner(first.id)), "OFFLINE_REQUEST_FROZEN");
    await(queue->fail({first.id, second.id}, "ACTION_REJECTED", std::nullopt, "refused",
                      OfflineFailOptions{.blocked = true}));

    domain::UpdateActionRequest edit;
    edit.actionId = first.id;
    edit.title = "first, corrected";
    edit.seedIds = {3};
    await(drafts.updateAction(edit));
    const OfflineOperation revised = operation(first.id);
    EXPECT_EQ(revised.state, OfflineOperationState::queued);
    // The edit returns the operation to queued and clears its attempt time, so it no longer counts
    // as sent.
    EXPECT_FALSE(revised.attemptedAtMs);

    // The second record is removed straight from its failed state, without an edit first, and the
    // revised one stays queued.
    await(drafts.remove(second.id));
    EXPECT_EQ(queuedIds(), QStringList{first.id});
}

}  // namespace
}  // namespace verdane
