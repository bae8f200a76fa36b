// The controller's search and writes against the test service: which search
// publishes, the success texts, refused writes, and what a deletion takes
// with it.
#include "core/error/app_exceptions.h"
#include "core/storage/storage_service.h"
#include "features/verdane/application/verdane_failure_text.h"
#include "features/verdane/domain/services/ai_analysis_service.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using domain::ActionSearchFilters;

// The id goes through fromLatin1 and the title through fromUtf8, so titles may hold Chinese text
// but ids must stay within Latin-1. The creation time is the test's own now, and the tests count
// on that to find the new action at the head of the list.
domain::CreateActionRequest verdaneNewAction(const char* id, const char* title) {
    domain::CreateActionRequest request;
    request.actionId = QString::fromLatin1(id);
    request.createdAt = verdaneTestNow;
    request.title = QString::fromUtf8(title);
    request.type = domain::ActionType::positive;
    return request;
}

// The writes as the service answers them, without the offline queue.
class VerdaneWritesTest : public VerdaneControllerTest {
protected:
    // Hides the base class's openContainer, so a test of this class that calls it without
    // arguments gets the online repositories.
    void openContainer() { VerdaneControllerTest::openContainer(onlineRecordRepositories()); }
    // a0..a(count-1) and commitments c-a1 (under a1) and c-own, synchronised.
    void startWith(int count) {
        // The records are seeded before the container opens and settle comes last, because the
        // tests read the controller's state as soon as startWith returns.
        seedActions(count);
        // One commitment hangs on an action and the other has an empty action id. The deletion
        // test needs both kinds to show which of them goes with its action.
        seedCommitments({wireCommitment(QStringLiteral("c-a1"), QStringLiteral("a1"), 60),
                         wireCommitment(QStringLiteral("c-own"), {}, 120)});
        openContainer();
        settle();
    }
};

TEST_F(VerdaneWritesTest, OnlyTheLatestSearchPublishesAndLeavingSearchShowsTheWindow) {
    startWith(5);
    const auto c = controller();
    // Both searches are started without being awaited, so the second begins while the first is
    // still outstanding.
    auto older = c->searchActions(ActionSearchFilters{.keyword = QStringLiteral("a1")});
    auto newer = c->searchActions(ActionSearchFilters{
        .keyword = QStringLiteral("a2"), .seedIds = QList<qint64>{}, .startDate = verdaneTestNow.addDays(-1)});
    // Nothing has been awaited yet, so these checks also require searchActions to put its criteria
    // into the state before its first suspension. They must already be those of the newer call.
    EXPECT_TRUE(c->state().isSearchMode);
    EXPECT_EQ(c->state().searchKeyword, QStringLiteral("a2"));
    EXPECT_EQ(c->state().searchStartDate, verdaneTestNow.addDays(-1));
    // The newer search is awaited first and the older one after it, so both have ended before the
    // list is read. A late result for "a1" must not replace the "a2" already shown.
    await(std::move(newer));
    await(std::move(older));
    EXPECT_EQ(idsOf(c->state().filteredActions), QStringList{"a2"});

    // No criteria: everything cached, newest first.
    await(c->searchActions({}));
    EXPECT_EQ(idsOf(c->state().filteredActions), (QStringList{"a0", "a1", "a2", "a3", "a4"}));
    // Empty filters leave the keyword without a value, so the "a2" of the search before does not
    // linger.
    EXPECT_FALSE(c->state().searchKeyword);

    auto running = c->searchActions(ActionSearchFilters{.keyword = QStringLiteral("a3")});
    // The search mode ends while the "a3" search is still running. That search is then awaited to
    // its end, so a result published after the clearing would show up in the checks below.
    c->clearSearch();
    await(std::move(running));
    EXPECT_FALSE(c->state().isSearchMode);
    // Outside search mode the filtered list is the loaded window itself, not the last search
    // result.
    EXPECT_EQ(idsOf(c->state().filteredActions), idsOf(c->state().actions));
    EXPECT_TRUE(c->state().searchSeedIds.isEmpty());
}

TEST_F(VerdaneWritesTest, ActionWritesShowTheirTextAndTheFreshFirstPage) {
    startWith(3);
    const auto c = controller();
    // Puts the controller into search mode first, so that the writes below are made with criteria
    // set.
    await(c->searchActions(ActionSearchFilters{.keyword = QStringLiteral("a0")}));

    ASSERT_TRUE(await(c->createAction(verdaneNewAction("n1", "新的行为"))));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::actionCreated);
    // The new action carries the latest creation time, so it leads the reloaded page.
    EXPECT_EQ(idsOf(c->state().actions).first(), QStringLiteral("n1"));
    // In search mode the list shows the fresh page, the criteria stay.
    EXPECT_EQ(idsOf(c->state().filteredActions), idsOf(c->state().actions));
    EXPECT_TRUE(c->state().isSearchMode);
    EXPECT_EQ(c->state().searchKeyword, QStringLiteral("a0"));
    // Three seeded actions and the created one make 4.
    EXPECT_EQ(c->state().totalItems, 4);

    // Just the id and the new title are set; the other fields of the request keep their defaults.
    domain::UpdateActionRequest update;
    update.actionId = QStringLiteral("n1");
    update.title = QStringLiteral("改过的行为");
    // Empties the code left by the creation, so the one checked next must come from the update.
    c->clearSuccessMessage();
    ASSERT_TRUE(await(c->updateAction(update)));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::actionUpdated);
    EXPECT_EQ(c->state().actions.first().title, QStringLiteral("改过的行为"));
    EXPECT_FALSE(c->state().failure);
}

TEST_F(VerdaneWritesTest, ARefusedActionWriteFailsAndAnAcceptedOneSurvivesAFailedReRead) {
    startWith(2);
    const auto c = controller();
    // Starts from an empty success code, so the check after the refused write would notice one set
    // by mistake.
    c->clearSuccessMessage();
    // The scripted error serves one request. The second creation in this test therefore gets the
    // service's normal answer.
    service().script({.method = "POST", .path = "/api/actions/create", .times = 1, .status = 500});
    EXPECT_FALSE(await(c->createAction(verdaneNewAction("n1", "x"))));
    ASSERT_TRUE(c->state().failure);
    // The text meant for the user must not carry the name of the exception class.
    EXPECT_FALSE(failureText(c->state()).contains(QStringLiteral("AppException")));
    EXPECT_EQ(c->state().successMessageCode, QString());

    // Here the creation itself succeeds and the list request that follows it fails. The write
    // still counts: it returns true, sets its success code and leaves no failure.
    service().script({.method = "GET", .path = "/api/actions/all", .times = 1, .status = 500});
    // Without a fresh page the list stays as it was, so n2 is missing from it although the service
    // accepted it.
    const QStringList before = idsOf(c->state().actions);
    EXPECT_TRUE(await(c->createAction(verdaneNewAction("n2", "y"))));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::actionCreated);
    EXPECT_FALSE(c->state().failure);
    EXPECT_EQ(idsOf(c->state().actions), before);
}

TEST_F(VerdaneWritesTest, DeletingAnActionTakesItsCommitmentsAndImagesAlong) {
    // Does the steps of startWith by hand, because the image names have to be in the service's
    // state before the container opens and loads the actions.
    seedActions(3);
    Json actions = service().state(QStringLiteral("actions"));
    // The service keeps actions by user id and then by action id, so this gives images to a1 of u1
    // alone.
    actions["u1"]["a1"]["imageNames"] = {"actions/u1/one.png", "actions/u1/two.png"};
    service().setState(QStringLiteral("actions"), actions);
    seedCommitments({wireCommitment(QStringLiteral("c-a1"), QStringLiteral("a1"), 60),
                     wireCommitment(QStringLiteral("c-own"), {}, 120)});
    openContainer();
    settle();
    const auto c = controller();
    // Proves that both commitments were loaded; otherwise the absence of c-a1 after the deletion
    // would mean nothing.
    ASSERT_EQ(idsOf(c->state().pendingCommitments), (QStringList{"c-a1", "c-own"}));

    await(c->deleteAction(QStringLiteral("a1")));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::actionDeleted);
    EXPECT_EQ(idsOf(c->state().actions), (QStringList{"a0", "a2"}));
    // c-a1 must leave both lists together with its action a1, while c-own, tied to no action,
    // stays in both.
    EXPECT_EQ(idsOf(c->state().pendingCommitments), QStringList{"c-own"});
    EXPECT_EQ(idsOf(c->state().allCommitments), QStringList{"c-own"});
    // One delete request goes out for each image name of a1, which makes 2.
    EXPECT_EQ(service().requests(QStringLiteral("DELETE"), QStringLiteral("/api/files/delete")).size(), 2);

    // a2 was given no images. The recorded requests add up over the test, so the count staying at
    // 2 means that this deletion sent none.
    await(c->deleteAction(QStringLiteral("a2")));
    EXPECT_EQ(service().requests(QStringLiteral("DELETE"), QStringLiteral("/api/files/delete")).size(), 2);
}

TEST_F(VerdaneWritesTest, ABusinessRefusalOfADeletionReachesTheCallerAndChangesNothing) {
    startWith(2);
    const auto c = controller();
    // The refusal comes as an envelope with its own code and message, not as a bare status 500
    // like the one scripted further down. It reaches the caller as a BusinessException.
    service().script(
        {.method = "POST",
         .path = "/api/actions/delete",
         .times = 1,
         .envelope = Envelope{.code = 409, .message = "该行为已关联承诺，无法删除", .errorCode = "ACTION_IN_USE"}});
    // A copy of the whole state, so the comparison below covers the failure, the success code and
    // the lists at once.
    const VerdaneState before = c->state();
    EXPECT_THROW(await(c->deleteAction(QStringLiteral("a0"))), BusinessException);
    EXPECT_EQ(c->state(), before);

    service().script({.method = "POST", .path = "/api/actions/delete", .status = 500});
    // Unlike the business refusal, a server error is both thrown to the caller and recorded as a
    // failure in the state. The list still keeps a0.
    EXPECT_THROW(await(c->deleteAction(QStringLiteral("a0"))), AppException);
    ASSERT_TRUE(c->state().failure);
    EXPECT_EQ(c->state().successMessageCode, QString());
    EXPECT_EQ(idsOf(c->state().actions), (QStringList{"a0", "a1"}));
}

TEST_F(VerdaneWritesTest, CommitmentWritesShowTheirTextsAndRefusalsShowTheReason) {
    startWith(2);
    const auto c = controller();
    domain::CreateCommitmentRequest request;
    request.actionId = QStringLiteral("a0");
    request.content = QStringLiteral("早睡");
    request.deadlineAt = verdaneTestNow.addSecs(3600);
    ASSERT_TRUE(await(c->createCommitment(request)));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::commitmentCreated);
    // The two seeded commitments and the new one make 3.
    EXPECT_EQ(c->state().pendingCommitments.size(), 3);

    await(c->completeCommitment(QStringLiteral("c-own")));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::commitmentFulfilled);
    // A fulfilled commitment leaves the pending list but stays among all commitments, whereas the
    // deleted one below leaves the full list too.
    EXPECT_FALSE(idsOf(c->state().pendingCommitments).contains(QStringLiteral("c-own")));
    EXPECT_TRUE(idsOf(c->state().allCommitments).contains(QStringLiteral("c-own")));

    await(c->deleteCommitment(QStringLiteral("c-a1")));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::commitmentDeleted);
    EXPECT_FALSE(idsOf(c->state().allCommitments).contains(QStringLiteral("c-a1")));

    c->clearSuccessMessage();
    // Taken before the failing call, to show that a refusal leaves the list as it was.
    const auto listed = c->state().allCommitments;
    // No commitment has this id. The call does not throw; its refusal arrives through the state,
    // with the reason in the text.
    await(c->completeCommitment(QStringLiteral("missing")));
    ASSERT_TRUE(c->state().failure);
    EXPECT_TRUE(failureText(c->state()).contains(QStringLiteral("承诺不存在")))
        << failureText(c->state()).toStdString();
    EXPECT_FALSE(failureText(c->state()).contains(QStringLiteral("AppException")));
    EXPECT_EQ(c->state().successMessageCode, QString());
    EXPECT_EQ(c->state().allCommitments, listed);

    service().script({.method = "POST", .path = "/api/commitments/create", .times = 1, .status = 500});
    // The request from the start of the test is sent again, this time against the scripted error,
    // and the caller learns of the failure from the returned false.
    EXPECT_FALSE(await(c->createCommitment(request)));
}

TEST_F(VerdaneWritesTest, AnAcceptedWriteWhoseReloadFailsStillShowsItsSuccess) {
    startWith(2);
    const auto c = controller();
    // Fails the one reload that follows the write, not the write itself, so the fulfilment is
    // accepted but the fresh list never arrives.
    service().script({.method = "GET", .path = "/api/commitments/all", .times = 1, .status = 500});
    await(c->completeCommitment(QStringLiteral("c-own")));
    EXPECT_EQ(c->state().successMessageCode, verdaneOutcome::commitmentFulfilled);
    EXPECT_FALSE(c->state().failure);
}

TEST_F(VerdaneWritesTest, ClearingTheUnreadFlagsWritesFalseForEveryLoadedAction) {
    startWith(3);
    const auto c = controller();
    const auto analyses = container().read(aiAnalysisServiceProvider);
    const auto storage = container().read(storageServiceProvider);
    // Sets the flag for a1 alone, under a key made of the user id and the action id.
    await(storage->set(QStringLiteral("ai_analysis_unread_user_u1::a1"), true));
    // Confirms that the analysis service reads the very key written above, so clearing it is a
    // real change.
    ASSERT_TRUE(await(analyses->isUnread(QStringLiteral("a1"))));
    await(c->clearAllAiAnalysisUnreadFlags());
    for (const QString& id : {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")}) {
        // The comparison is with a stored false, not with an absent value. a0 and a2, whose flags
        // this test never set, must hold an explicit false as well.
        EXPECT_EQ(await(storage->get<bool>(QStringLiteral("ai_analysis_unread_user_u1::") + id)),
                  std::optional<bool>(false))
            << id.toStdString();
    }
}

}  // namespace
}  // namespace verdane::test
