// The controller's edit of an action: online, the new images are uploaded
// before the update and the removed ones deleted after it, and how a refused
// or unanswered update leaves the uploads; a queued draft is rewritten in the
// offline queue with device copies, and an edit whose queued images went to
// the service meanwhile is refused with words the user can read.
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/verdane/application/action_edit.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace verdane::test {
namespace {

// Both tests judge an edit by what is left behind: the object names in the service's file store,
// the action it holds, the offline queue and the files in the account's offline folder.
class VerdaneEditTest : public VerdaneControllerTest {
protected:
    // Writes a real PNG, as the extension of the name picks the format, and returns its full path.
    QString picture(const QString& name) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(0x21, 0x96, 0xF3));
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QStringList objectNames() {
        QStringList names;
        const Json state = service().state("files");
        // A service that has stored no file may have no such state; that counts as an empty list,
        // which the queued draft's test relies on.
        const Json objects = state.is_object() ? state.value("objects", Json::object()) : Json::object();
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            names.append(QString::fromStdString(it.key()));
        }
        return names;
    }
    // The action "a1" on the service with the images `kept` and `removed`.
    domain::ActionEntity openWithStoredImages() {
        // Emptied before the container opens, so the action put there below can only come in
        // through the explicit refresh.
        service().setState(QStringLiteral("actions"), Json::object());
        openContainer();
        // The first load of the empty list ends before the action exists.
        settle();
        // The uploads come before the action is written, because the action must carry the object
        // names that the service hands out.
        const auto fileApi = container().read(fileApiServiceProvider);
        kept = await(fileApi->uploadActionImage(picture("kept.png"))).objectName;
        removed = await(fileApi->uploadActionImage(picture("removed.png"))).objectName;
        service().setState(QStringLiteral("actions"),
                           Json{{"u1", Json{{"a1", wireAction(QStringLiteral("a1"), 10,
                                                              Json{{"seedIds", Json::array({3})},
                                                                   {"imageNames", Json::array({json::toStd(kept),
                                                                                               json::toStd(removed)})}})}}}});
        await(controller()->refreshHomePage());
        // The expectation does not stop the helper, so an empty list returns a default action
        // instead of calling first() on nothing.
        EXPECT_FALSE(state().actions.isEmpty());
        return state().actions.isEmpty() ? domain::ActionEntity{} : state().actions.first();
    }
    // Starts from the action's own id, type and seed, so an edit differs only in its title until a
    // test adds images. The request's image names stay empty here, so a test that keeps stored
    // images has to list them.
    static ActionEdit editOf(const domain::ActionEntity& action, QString title) {
        ActionEdit edit;
        edit.action = action;
        edit.request.actionId = action.id;
        edit.request.title = std::move(title);
        edit.request.type = action.type;
        edit.request.seedIds = {3};
        return edit;
    }
    QStringList queuedIds() {
        QStringList ids;
        for (const OfflineOperation& operation : await(container().read(offlineQueueStoreProvider)->list())) {
            ids << operation.recordId;
        }
        return ids;
    }

    QTemporaryDir files;
    QString kept, removed;
};

// Each case runs the same edit, which keeps one stored image, drops the other and adds a new one,
// and differs only in how the service answers the update.
TEST_F(VerdaneEditTest, AnOnlineEditUploadsFirstAndDeletesWhatItTookOutOnlyOnceSaved) {
    struct Case {
        const char* name;
        std::optional<Script> script;
        bool saved;
        int objectsAfter;  // kept, the new upload unless deleted again, removed unless deleted
    };
    // The store starts with kept and removed, and the upload makes three. Saved: removed goes,
    // leaving kept and new, 2. Refused: the new upload is taken back, leaving kept and removed, 2.
    // No answer: nothing may be deleted, since the update may have been applied, so 3 remain.
    const Case cases[] = {
        {"saved", std::nullopt, true, 2},
        {"refused by the service",
         Script{.method = "POST",
                .path = "/api/actions/update",
                .times = 1,
                .envelope = Envelope{.code = 400, .message = "行为内容不合法", .errorCode = "ACTION_INVALID"}},
         false, 2},
        // The service may hold the update: its upload stays.
        {"no answer", Script{.method = "POST", .path = "/api/actions/update", .dropAfterBytes = 0}, false, 3},
    };
    for (const Case& c : cases) {
        const domain::ActionEntity action = openWithStoredImages();
        // Scripted after the setup, so the setup's own uploads and refresh run before the script
        // is in place.
        if (c.script) {
            service().script(*c.script);
        }
        ActionEdit edit = editOf(action, QStringLiteral("renamed"));
        // Leaving removed out of the request, while the action still lists it, is what marks it
        // for deletion.
        edit.request.imageNames = {kept};
        edit.description = QStringLiteral("with a note");
        edit.newImages = {picture("new.png")};

        const ActionEditOutcome outcome = await(controller()->editAction(edit));
        EXPECT_EQ(outcome.saved, c.saved) << c.name;
        // A refused or unanswered update is reported through failure; error stays empty in all
        // three cases.
        EXPECT_FALSE(outcome.error) << c.name;
        EXPECT_EQ(outcome.failure.has_value(), !c.saved) << c.name;
        // No clean-up was left undone. The upload kept after a missing answer is not counted here
        // either, as it stays on purpose.
        EXPECT_EQ(outcome.uploadsLeft, 0) << c.name;
        EXPECT_EQ(outcome.oldImagesLeft, 0) << c.name;
        const QStringList objects = objectNames();
        EXPECT_EQ(objects.size(), c.objectsAfter) << c.name;
        EXPECT_TRUE(objects.contains(kept)) << c.name;
        // The old image may go only once the update is known to be saved; deleting it earlier
        // would leave the stored action pointing at a missing file.
        EXPECT_EQ(objects.contains(removed), !c.saved) << c.name;
        const Json stored = service().state("actions")["u1"]["a1"];
        EXPECT_EQ(stored["title"] == "renamed", c.saved) << c.name;
        if (c.saved) {
            // The kept image comes first and the new upload after it. The size is asserted before
            // the elements are read.
            ASSERT_EQ(stored["imageNames"].size(), 2u);
            EXPECT_EQ(QString::fromStdString(stored["imageNames"][0].get<std::string>()), kept);
            EXPECT_EQ(stored["description"], "with a note");
            EXPECT_EQ(state().successMessageCode, verdaneOutcome::actionUpdated);
        }
        // objectsAfter counts the whole store, so files left from one case would spoil the count
        // of the next.
        service().reset();
    }
}

// Runs two edits on one queued draft: the first must be refused without touching it, the second
// must replace its content under the same id.
TEST_F(VerdaneEditTest, AQueuedDraftIsRewrittenWithDeviceCopiesAndNothingReachesTheService) {
    openContainer();
    settle();
    const QString first = picture("first.png");
    domain::CreateActionRequest create;
    create.actionId = QStringLiteral("q1");
    create.title = QStringLiteral("queued");
    create.type = domain::ActionType::positive;
    create.seedIds = {3};
    // The new action waits in the queue as q1 with one device copy, which is the starting point
    // for both edits.
    ASSERT_TRUE(await(controller()->createActionWithImages(create, {first})));
    ASSERT_EQ(queuedIds(), QStringList{"q1"});
    const auto queued = std::find_if(state().actions.begin(), state().actions.end(),
                                     [](const domain::ActionEntity& a) { return a.id == QStringLiteral("q1"); });
    ASSERT_NE(queued, state().actions.end());
    ASSERT_EQ(queued->localImagePaths.size(), 1);
    // Copied out of the list, because the edits below can change the list that the iterator points
    // into.
    const domain::ActionEntity action = *queued;

    // Another device copy's path than the queue holds: its images went to the service meanwhile.
    domain::ActionEntity stale = action;
    // Only the path differs from the queued draft, so the refusal can come from nothing but the
    // image comparison.
    stale.localImagePaths = {QStringLiteral("/elsewhere/first.png")};
    const ActionEditOutcome refused = await(controller()->editAction(editOf(stale, QStringLiteral("never"))));
    EXPECT_FALSE(refused.saved);
    // The outcome carries the exception instead of throwing it, so it is rethrown here to check
    // its type and its text.
    try {
        std::rethrow_exception(refused.error);
    } catch (const ActionEditQueueRefusal& refusal) {
        EXPECT_EQ(refusal.message(), actionEditImagesSyncedText);
    } catch (...) {
        ADD_FAILURE() << "not refused as a queue refusal";
    }

    ActionEdit edit = editOf(action, QStringLiteral("rewritten"));
    // Kept by its device path, since a queued image has no object name on the service yet.
    edit.keptLocalImages = action.localImagePaths;
    edit.newImages = {picture("second.png")};
    const ActionEditOutcome outcome = await(controller()->editAction(edit));
    EXPECT_TRUE(outcome.saved);
    EXPECT_FALSE(outcome.error);
    // Still a single entry: the draft was rewritten in place and no second operation was queued
    // beside it.
    EXPECT_EQ(queuedIds(), QStringList{"q1"});
    // The first picture's copy is still there and the second one's has joined it, 1 + 1 = 2.
    EXPECT_EQ(QDir(OfflineImageStore::folderFor(QStringLiteral("u1"))).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(objectNames().isEmpty());
    const auto rewritten = std::find_if(state().actions.begin(), state().actions.end(),
                                        [](const domain::ActionEntity& a) { return a.id == QStringLiteral("q1"); });
    ASSERT_NE(rewritten, state().actions.end());
    EXPECT_EQ(rewritten->title, QStringLiteral("rewritten"));
    EXPECT_EQ(rewritten->localImagePaths.size(), 2);
    // The kept copy keeps both its path and its place ahead of the new one.
    EXPECT_EQ(rewritten->localImagePaths.first(), action.localImagePaths.first());
}

}  // namespace
}  // namespace verdane::test
