// The offline queue page edits queued practice entries in the composer: a
// never-sent one, and one the service refused after it was sent, which the
// edit queues anew.
#include "core/widgets/feedback/app_form_feedback.h"
#include "features/goals/presentation/widgets/goal_form_text_field.h"
#include "features/offline_records/presentation/offline_queue_page.h"
#include "features/practice/application/practice_entry_composer_controller.h"
#include "features/practice/presentation/widgets/practice_entry_composer.h"
#include "tests/features/practice/presentation/practice_views_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace verdane::test {
namespace practice_queue_editing_test {
namespace {

// Queues a practice entry through a composer controller, edits it from the queue page and reads
// the stored operation back to see what the edit left there. queueEntry has to run first: it
// returns the id under which a test can mark the operation as refused and fetch it again, and it
// puts the card on the page that editFromPage then clicks. Reading back by that same id also shows
// that an edit keeps the operation's id.
class PracticeQueueEditingTest : public PracticeViewsTest {
protected:
    QString queueEntry(const QString& title) {
        auto composer = std::make_shared<PracticeEntryComposerController>(container(), PracticeComposerOpening{});
        composer->updateAction(composer->state().form.actions[0].actionId,
                               [title](PracticeComposerAction& a) { a.title = title; });
        await(composer->save());
        return composer->state().savedEntryId.value_or(QString());
    }
    // Opens the composer from the queue page's card and saves the note `note`.
    void editFromPage(const QString& note) {
        auto* page = place(new OfflineQueuePage(container()));
        // The edit button is not there as soon as the page is built, so the test waits for it. The
        // first match is clicked, which is unambiguous because each test queues one entry.
        ASSERT_TRUE(spinUntil([page] { return page->findChild<QPushButton*>(QStringLiteral("offline-queue-edit")); }));
        page->findChild<QPushButton*>(QStringLiteral("offline-queue-edit"))->click();
        AppDialogRoute* route = waitForRoute(QStringLiteral("practice-composer-dialog"));
        ASSERT_NE(route, nullptr);
        auto* composer = qobject_cast<PracticeEntryComposer*>(route->page());
        ASSERT_TRUE(composer->controller().opening().editingLocal());
        composer->noteField()->plainTextEdit()->setPlainText(note);
        composer->saveButton()->click();
        // The save runs on after the click. Leaving before the dialog is gone would let a test
        // read the payload from before the edit.
        ASSERT_TRUE(spinUntil([] { return routeShowing(QStringLiteral("practice-composer-dialog")) == nullptr; }, 8000));
        page->deleteLater();
    }
};

TEST_F(PracticeQueueEditingTest, ANeverSentEntryIsEditedInTheComposer) {
    const QString id = queueEntry(QStringLiteral("在队列里"));
    editFromPage(QStringLiteral("从队列页补充"));
    const OfflineOperation operation = *await(queue().get(id));
    EXPECT_EQ(operation.payload()["note"], "从队列页补充");
    EXPECT_EQ(operation.payload()["actions"][0]["title"], "在队列里");
}

TEST_F(PracticeQueueEditingTest, AnEntryRefusedAfterSendingIsQueuedAnewOnceRevised) {
    const QString id = queueEntry(QStringLiteral("被拒绝"));
    // Freezing and then failing the operation with `blocked` stands for an entry that was sent and
    // refused. The attempt time is asserted before the edit, so that finding it empty afterwards
    // proves the edit cleared it.
    await(queue().freeze({id}));
    await(queue().fail({id}, QStringLiteral("PRACTICE_ENTRY_INVALID"), std::nullopt, QStringLiteral("内容不合法"),
                       {.blocked = true}));
    ASSERT_TRUE(await(queue().get(id))->attemptedAtMs);
    editFromPage(QStringLiteral("改好了"));
    const OfflineOperation operation = *await(queue().get(id));
    EXPECT_EQ(operation.state, OfflineOperationState::queued);
    EXPECT_FALSE(operation.attemptedAtMs);
    EXPECT_EQ(operation.payload()["note"], "改好了");
}

}  // namespace
}  // namespace practice_queue_editing_test
}  // namespace verdane::test
