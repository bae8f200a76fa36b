// The inspiration editor's state against the test service: what opens, when
// edits are written, what Save refuses, formats and queues, and what locks.
#include "features/inspirations/application/inspiration_editor_controller.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/manual_timers.h"

namespace verdane::test {
namespace {

using namespace std::chrono_literals;
using SyncState = InspirationDraft::SyncState;

// Drives editors over the fixture's container on a manual clock, so that a test decides when a
// delayed write falls due. A test takes a loaded editor from open(), edits it, then advances the
// clock or awaits a save, and compares two views: the editor's state() and the draft that
// storedContent() reads back. Advancing the clock only starts the write, so the tests spin until
// the store shows it. Editors opened in one test share timers_ and the fixture's drafts, which
// lets a second editor find what the first one wrote.
class InspirationEditorControllerTest : public InspirationTest {
protected:
    // Waits for the load before returning, so a test can read localId and the fields from state()
    // at once. With both ids empty the editor starts a new draft; a server id alone opens that
    // record.
    std::shared_ptr<InspirationEditorController> open(std::optional<QString> localId,
                                                      std::optional<QString> serverId = std::nullopt) {
        auto controller =
            std::make_shared<InspirationEditorController>(container(), std::move(localId), std::move(serverId), timers_);
        await(controller->open());
        return controller;
    }
    // A missing draft gives "(none)" while a draft without content gives "", so a test can tell
    // "nothing written yet" from "written as empty".
    QString storedContent(const QString& localId) {
        const std::optional<Json> draft = await(drafts()->draft(localId));
        return draft ? json::toQt(draft->value("content", "")) : QStringLiteral("(none)");
    }

    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
};

TEST_F(InspirationEditorControllerTest, AnEditIsWrittenAfterTheDelayAndSaveFormatsQueuesAndLocks) {
    const auto editor = open(std::nullopt);
    ASSERT_TRUE(editor->state().loaded);
    EXPECT_FALSE(editor->state().editsExisting);
    const QString localId = editor->state().localId;

    editor->editContent(QStringLiteral("  first   \n\n\n\nsecond  "));
    // The two advances meet at exactly 300 ms: at 299 ms the store must still be empty, and the
    // last millisecond releases the write.
    timers_->advance(299ms);
    EXPECT_EQ(storedContent(localId), QStringLiteral("(none)")) << "written before the delay";
    timers_->advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return storedContent(localId) != QStringLiteral("(none)"); }));
    // The delayed write stores the text as typed, outer spaces and blank lines included. Only
    // save() formats it.
    EXPECT_EQ(storedContent(localId), QStringLiteral("  first   \n\n\n\nsecond  "));

    // Taken just before the save, so that a higher serial afterwards can only come from save() and
    // not from the earlier edit.
    const int shownForm = editor->state().formSerial;
    await(editor->save());
    // The spaces around each line go, and the run of four line breaks shrinks to two, which leaves
    // one blank line between the paragraphs.
    EXPECT_EQ(editor->state().content, QStringLiteral("first\n\nsecond"));
    EXPECT_GT(editor->state().formSerial, shownForm) << "the view must copy the formatted text";
    EXPECT_EQ(storedContent(localId), QStringLiteral("first\n\nsecond"));
    EXPECT_TRUE(editor->state().saved);
    EXPECT_EQ(editor->state().syncState, SyncState::queued);
    EXPECT_EQ(syncState(localId), QStringLiteral("queued"));

    // Queued: edits and a second save change nothing.
    editor->editContent(QStringLiteral("typed while queued"));
    editor->editTitle(QStringLiteral("title while queued"));
    EXPECT_EQ(editor->state().content, QStringLiteral("first\n\nsecond"));
    EXPECT_TRUE(editor->state().title.isEmpty());
    // One second is well past the 300 ms delay, so a write scheduled by the ignored edits would
    // have come due before the store is read again.
    timers_->advance(1s);
    await(editor->save());
    EXPECT_EQ(storedContent(localId), QStringLiteral("first\n\nsecond"));
}

TEST_F(InspirationEditorControllerTest, ARefusedSaveWritesNothingAndNamesTheCheck) {
    const auto editor = open(std::nullopt);
    const QString localId = editor->state().localId;
    // Each refusal pairs its kind with a limit: 0 for the text of spaces and a line break, 5000
    // for the text that is one character over.
    const struct {
        const char* name;
        QString content;
        std::optional<InspirationWriteRefusal> refusal;
    } cases[] = {
        {"blank", QStringLiteral(" \n "), InspirationWriteRefusal{InspirationWriteRefusal::Kind::emptyText, 0}},
        {"over the limit", QString(5001, QLatin1Char('x')),
         InspirationWriteRefusal{InspirationWriteRefusal::Kind::textTooLong, 5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor->editContent(c.content);
        // refusalNow() judges the current text before any save, while the refusal field is read
        // after save() has run. Both must give the same answer.
        EXPECT_EQ(editor->state().refusalNow(), c.refusal);
        await(editor->save());
        EXPECT_EQ(editor->state().refusal, c.refusal);
        EXPECT_FALSE(editor->state().saved);
        EXPECT_FALSE(entry(QStringLiteral("save:") + localId)) << "a refused save reached the journal";
    }
    // A passing save clears the refusal it replaced.
    editor->editContent(QStringLiteral("fine now"));
    await(editor->save());
    // The loop left textTooLong in this same editor, so an empty field shows that save() resets
    // it.
    EXPECT_EQ(editor->state().refusal, std::nullopt);
    EXPECT_TRUE(entry(QStringLiteral("save:") + localId));
}

TEST_F(InspirationEditorControllerTest, ARecordOpensWithItsFieldsAndAChangeLandsInOneDraftOfIt) {
    const InspirationRecord record = seedRecord(QStringLiteral("on the service"), QStringLiteral("Seen"));
    const auto editor = open(std::nullopt, record.id());
    ASSERT_TRUE(editor->state().loaded);
    EXPECT_TRUE(editor->state().editsExisting);
    EXPECT_EQ(editor->state().title, QStringLiteral("Seen"));
    EXPECT_EQ(editor->state().content, QStringLiteral("on the service"));
    editor->editContent(QStringLiteral("changed here"));
    // Writes at once; the clock never moves in this test, so the delayed write plays no part.
    await(editor->writeDraft());
    const QString localId = editor->state().localId;

    // Opened again on the record, the editor finds the draft that edits it rather than making another.
    const auto again = open(std::nullopt, record.id());
    EXPECT_EQ(again->state().localId, localId);
    // The draft's text wins over the service's, which still reads "on the service" because the
    // change was never saved.
    EXPECT_EQ(again->state().content, QStringLiteral("changed here"));
}

TEST_F(InspirationEditorControllerTest, AnEditorDroppedBeforeTheDelayStillWritesItsChange) {
    auto editor = open(std::nullopt);
    const QString localId = editor->state().localId;
    editor->editContent(QStringLiteral("typed just now"));
    // Drops the test's own reference while the clock stands still, so the stored text cannot come
    // from the delay running out. The id was copied beforehand because the editor can no longer be
    // asked for it.
    editor.reset();
    ASSERT_TRUE(spinUntil([&] { return storedContent(localId) == QStringLiteral("typed just now"); }));
}

}  // namespace
}  // namespace verdane::test
