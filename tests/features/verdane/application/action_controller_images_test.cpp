// A new action with images over the offline records' real port: the copies
// go into the signed-in account's offline folder and travel with the queued
// action, and a switch of account while the copies are made saves nothing
// anywhere and says why.
#include "core/auth/single_flight.h"
#include "core/error/app_exceptions.h"
#include "features/offline_records/application/offline_action_edit_port.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/verdane/application/action_edit_offline_port.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace verdane::test {
namespace {

// The account's real port, whose copies, once made, wait for the test's
// current go (a new one for every save).
class HeldCopiesPort : public ActionEditOfflinePort {
public:
    // Shares go with the test, so the test can let a waiting save continue or put a new Completion
    // in its place.
    HeldCopiesPort(std::shared_ptr<ActionEditOfflinePort> port, std::shared_ptr<Completion> go)
        : port_(std::move(port)), go_(std::move(go)) {}

    QCoro::Task<std::optional<Owner>> ownerOf(QString actionId) override { return port_->ownerOf(actionId); }
    // The real copies are finished before the wait starts, so the test can switch accounts at the
    // point where files exist but nothing is queued.
    QCoro::Task<QStringList> retain(QStringList files) override {
        // Held by the coroutine itself: a switch of account can drop this object while the save
        // waits, and no member is read after the first suspension.
        const auto port = port_;
        // Taken by value at the start, so a save stays bound to the go it began with even when the
        // test sets a new one for the next save.
        const Completion go = *go_;
        auto copying = port->retain(std::move(files));
        QStringList copies = co_await std::move(copying);
        auto waiting = go.wait();
        co_await std::move(waiting);
        co_return copies;
    }
    QCoro::Task<> remove(QStringList paths) override { return port_->remove(std::move(paths)); }
    QCoro::Task<> updateAction(domain::UpdateActionRequest request) override {
        return port_->updateAction(std::move(request));
    }

private:
    std::shared_ptr<ActionEditOfflinePort> port_;
    std::shared_ptr<Completion> go_;
};

// Signs two accounts in and out over one container, with the port's copies held back, to see which
// account's queue, folder and service data a save ends up in.
class VerdaneImagesTest : public VerdaneControllerTest {
protected:
    void SetUp() override {
        VerdaneControllerTest::SetUp();
        // Both accounts must be known to the service, because signInAs() logs in with these phone
        // numbers and passwords.
        service().setState(QStringLiteral("auth"), Json{{"users", Json::array({Json{{"userId", "u1"},
                                                                                    {"phoneNumber", "13800000001"},
                                                                                    {"password", "secret1"},
                                                                                    {"username", "Ann"}},
                                                                               Json{{"userId", "u2"},
                                                                                    {"phoneNumber", "13800000002"},
                                                                                    {"password", "secret2"},
                                                                                    {"username", "Bob"}}})}});
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(0x21, 0x96, 0xF3));
        picture = files.filePath(QStringLiteral("box.png"));
        ASSERT_TRUE(image.save(picture));
    }

    void openWithHeldCopies() {
        std::vector<ProviderOverride> overrides;
        // The factory captures the shared pointer, not the Completion, so each port it builds sees
        // the go that is current when a save begins.
        overrides.push_back(
            actionEditOfflinePortProvider.overrideWith([go = go](Ref& ref) -> std::shared_ptr<ActionEditOfflinePort> {
                // Watched, not just read, so the port is built again when the drafts change.
                std::shared_ptr<OfflineRecordDrafts> drafts = ref.watch(offlineDraftsProvider);
                // Without drafts there is no port at all; wrapping a null one would fail at its
                // first call.
                if (!drafts) {
                    return nullptr;
                }
                return std::make_shared<HeldCopiesPort>(std::make_shared<OfflineActionEditPort>(std::move(drafts)), go);
            }));
        openContainer(std::move(overrides));
        settle();
    }
    void signInAs(const char* phone, const char* password) {
        await(auth()->logout());
        await(auth()->loginWithPassword(QString::fromLatin1(phone), QString::fromLatin1(password)));
        ASSERT_TRUE(auth()->state().isLoggedIn);
    }
    domain::CreateActionRequest newAction(const char* id) const {
        domain::CreateActionRequest request;
        request.actionId = QString::fromLatin1(id);
        request.title = QString::fromLatin1(id);
        request.type = domain::ActionType::positive;
        request.seedIds = {1};
        return request;
    }
    QStringList queuedIds() {
        QStringList ids;
        for (const OfflineOperation& operation : await(container().read(offlineQueueStoreProvider)->list())) {
            ids << operation.recordId;
        }
        return ids;
    }
    // Reads the folder on disk, so copies that no queue entry mentions are counted too.
    static QStringList copiesOf(const char* userId) {
        return QDir(OfflineImageStore::folderFor(QString::fromLatin1(userId))).entryList(QDir::Files);
    }

    QTemporaryDir files;
    QString picture;
    std::shared_ptr<Completion> go = std::make_shared<Completion>();
};

TEST_F(VerdaneImagesTest, ASwitchOfAccountWhileTheCopiesAreMadeSavesNothing) {
    openWithHeldCopies();

    // Without a switch the action waits in u1's queue with its copy in u1's folder.
    auto saving = controller()->createActionWithImages(newAction("kept"), {picture});
    // Releases the first save. The Completion is spent after that, so a new one is set before the
    // second save; otherwise that save would not wait at all.
    go->complete();
    EXPECT_TRUE(await(std::move(saving))) << failureText(state()).toStdString();
    EXPECT_EQ(queuedIds(), QStringList{"kept"});
    ASSERT_EQ(copiesOf("u1").size(), 1);
    *go = Completion();

    // The copies are made for u1; u2 signs in before the save goes on.
    const auto first = controller();
    auto switched = first->createActionWithImages(newAction("lost"), {picture});
    // The order is the point of the test: the save starts as u1, the account changes, and only
    // then are the copies let go.
    signInAs("13800000002", "secret2");
    go->complete();
    // The save has to end in this exception. A normal return is a failure too, even if nothing was
    // stored.
    try {
        await(std::move(switched));
        ADD_FAILURE() << "the save went on for another account";
    } catch (const UnauthorizedException& refused) {
        EXPECT_EQ(refused.message(), QStringLiteral("账号已切换，请重新打开"));
    }
    // The variable was taken before the switch, so it still refers to u1's controller and not to
    // the one u2 gets.
    EXPECT_FALSE(first->mounted());
    EXPECT_TRUE(queuedIds().isEmpty());  // u2's queue
    EXPECT_TRUE(copiesOf("u2").isEmpty());
    // A missing entry for u2 counts as empty, as the service may not have made one.
    EXPECT_TRUE(service().state("actions").value("u2", Json::object()).empty());

    // u1 finds only the first action and its one copy.
    signInAs("13800000001", "secret1");
    EXPECT_EQ(queuedIds(), QStringList{"kept"});
    // Still the one file of "kept": a second one would be a copy that the refused save left
    // behind.
    EXPECT_EQ(copiesOf("u1").size(), 1);
    EXPECT_FALSE(service().state("actions").value("u1", Json::object()).contains("lost"));
}

}  // namespace
}  // namespace verdane::test
