// The team summary editor against the test service: the device draft, the
// draft that no longer fits, saves and submissions through the journal.
#include "features/course_services/application/team_summary_controller.h"

#include "features/course_services/application/course_service_providers.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs a real controller and repository against the test service, and compares what the editor
// reports with what was stored on the device and what was sent. The key joins summary 7 and term
// 31, the same ids as in the submission path, and names both the device draft and the pending
// journal record. Tests open an editor with the fixture's open(), change or save answers, then
// look at the editor state, the draft document and the recorded requests.
const QString kKey = QStringLiteral("summary:7:31");

class TeamSummaryControllerTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        // The timers must exist before the app opens, because the override hands this very object
        // to the app; the tests later advance the same one by hand.
        timers = std::make_shared<ManualTimers>();
        openApp({.signIn = QStringLiteral("u1"), .overrides = {courseServiceTimersProvider.overrideWithValue(timers)}});
        repository = container().read(courseServiceRepositoryProvider);
        // The first available entry supplies both the controller's input and the definition that
        // stored drafts are compared with. The tests count on it being summary 7 in term 31.
        entry = await(repository->available())[0];
    }
    // Waits for load() before returning, so a test starts from a loaded state. The refresh
    // callback captures the fixture and counts its calls in refreshes.
    std::unique_ptr<TeamSummaryController> open(std::optional<QString> submissionId = std::nullopt) {
        auto controller = std::make_unique<TeamSummaryController>(repository, TeamSummaryAvailable::fromJson(entry),
                                                                  std::move(submissionId), timers,
                                                                  [this] { ++refreshes; });
        await(controller->load());
        return controller;
    }
    // Reads the document store directly and not through the editor, so it shows what was really
    // persisted; nullopt means no draft is stored.
    std::optional<Json> draft() { return await(repository->documents()->get(QStringLiteral("team_summary_drafts"), kKey)); }
    QList<RecordedRequest> sends() {
        return service().requests(QStringLiteral("POST"), QStringLiteral("/api/team-summaries/7/terms/31/submission"));
    }

    std::shared_ptr<ManualTimers> timers;
    std::shared_ptr<CourseServiceRepository> repository;
    Json entry;
    int refreshes = 0;
};

TEST_F(TeamSummaryControllerTest, DraftThenSaveThenSubmit) {
    auto editor = open();
    ASSERT_FALSE(editor->state().error);
    EXPECT_TRUE(editor->editable());
    EXPECT_FALSE(editor->valid()) << "the work field is required";
    editor->changed(Json{{"work", "Set up the room"}});
    // The change has not reached the device yet, and the editor does not let the page close.
    EXPECT_FALSE(editor->canPop());
    // Advancing 300 ms fires the delayed draft write. The write itself is asynchronous, so the
    // test spins until the document appears.
    timers->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(spinUntil([&] { return draft().has_value(); }));
    // Version 0 stands for a draft written while no submission existed.
    EXPECT_EQ((*draft())["version"], 0);
    EXPECT_EQ((*draft())["definition"], entry["definition"]);

    await(editor->save(false, Json{{"work", "Set up the room"}}));
    ASSERT_FALSE(editor->state().error);
    EXPECT_EQ(sends().last().json()["expectedVersion"], 0) << "a first save has no submission";
    EXPECT_EQ(sends().last().json()["action"], "SAVE_DRAFT");
    // A successful save removes the device draft, since the service now holds the answers.
    EXPECT_EQ(draft(), std::nullopt);
    EXPECT_EQ(editor->state().submission->json()["status"], "DRAFT");
    EXPECT_EQ(refreshes, 1);

    await(editor->save(true, Json{{"work", "Set up the room"}, {"hours", 3}}));
    // The first save produced version 1, and the next send must name it as the version it builds
    // on.
    EXPECT_EQ(sends().last().json()["expectedVersion"], 1);
    EXPECT_TRUE(editor->submitted());
    EXPECT_FALSE(editor->editable());
}

TEST_F(TeamSummaryControllerTest, ADraftOfAnotherVersionIsKeptAside) {
    // The service reaches version 1 before the editor opens, while the draft stored next still
    // says version 0. That mismatch is what makes the draft a conflicting one.
    await(repository->sendSummary(7, 31, Json{{"expectedVersion", 0}, {"action", "SAVE_DRAFT"}, {"answers", {{"work", "v1"}}}}));
    await(repository->documents()->put(QStringLiteral("team_summary_drafts"), kKey,
                                       Json{{"answers", {{"work", "old text"}}}, {"definition", entry["definition"]}, {"version", 0}}));
    auto editor = open();
    ASSERT_TRUE(editor->state().conflictingDraft) << "written against no submission, the service has version 1";
    EXPECT_FALSE(editor->editable());
    EXPECT_EQ(editor->state().answers["work"], "old text");

    await(editor->reviewLatest());
    EXPECT_FALSE(editor->state().conflictingDraft);
    EXPECT_TRUE(editor->editable());
    // After the review the draft is based on version 1, and the old answers are kept under
    // previousDraft so nothing the user wrote is lost.
    EXPECT_EQ((*draft())["version"], 1);
    EXPECT_EQ((*draft())["previousDraft"]["answers"]["work"], "old text");
}

TEST_F(TeamSummaryControllerTest, AStaleVersionIsRefusedAndReleased) {
    auto editor = open();
    // The editor loaded while there was no submission. This send moves the service to version 1
    // behind its back, so the save below still expects version 0 and gets a 409.
    await(repository->sendSummary(7, 31, Json{{"expectedVersion", 0}, {"action", "SAVE_DRAFT"}, {"answers", {{"work", "elsewhere"}}}}));
    await(editor->save(false, Json{{"work", "here"}}));
    ASSERT_TRUE(editor->state().pending) << "409 on the first attempt";
    EXPECT_TRUE(editor->canReconcile());
    EXPECT_FALSE(editor->editable());
    // Reconciling releases the refused request: the pending state and the journal record both go,
    // while the typed answers remain in the editor.
    await(editor->reconcile());
    EXPECT_FALSE(editor->state().pending);
    EXPECT_EQ(editor->state().answers["work"], "here") << "the answers stay";
    EXPECT_EQ(await(repository->pending(kKey)), std::nullopt);
}

TEST_F(TeamSummaryControllerTest, OpenedFromANotificationWithOnlyASubmission) {
    auto editor = open(QStringLiteral("ts-reviewed"));
    ASSERT_FALSE(editor->state().error);
    EXPECT_TRUE(editor->submitted());
    // The draft key follows the opened submission, summary 9 in term 30, and not the entry for 7
    // and 31 that open() also passes in.
    EXPECT_EQ(editor->state().draftKey, QStringLiteral("summary:9:30"));
    EXPECT_EQ(editor->state().answers["work"], "Hosted the weekly circle.");
    EXPECT_FALSE(editor->state().conflictingDraft);
}

}  // namespace
}  // namespace verdane::test
