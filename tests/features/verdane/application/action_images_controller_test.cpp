// The images controller of the action forms over the real image service and
// the test's scripted picker: what a pick adds next to the kept images, the
// all-or-nothing rule with its temporary copies, and the copies deleted when
// an image is dropped or the controller goes.
#include "core/platform/app_folders.h"
#include "features/verdane/application/action_images_controller.h"
#include "tests/support/async.h"
#include "tests/support/signed_in_app.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ActionImagesControllerTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        // Signs in as u1 with hand-moved time before any test asks for a controller, since the
        // controllers are built on this app's container.
        openApp({.signIn = QStringLiteral("u1"), .manualTime = true});
    }
    // Each call builds a new controller. The test holds the shared pointer, so it decides when the
    // controller is destroyed.
    std::shared_ptr<ActionImagesController> controller(QStringList kept = {}) {
        return std::make_shared<ActionImagesController>(container(), std::move(kept));
    }
    // The suffix of the name picks the file format. A picture this small is taken as it is: the
    // state then lists the picked path itself, with no copy made.
    QString picture(const QString& name) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = files_.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Noise does not compress: the image service re-encodes it into a temporary copy.
    QString largePicture(const QString& name) {
        QImage noise(1000, 1000, QImage::Format_RGB32);
        // The fixed seed gives the same noise on each run, so the file's size does not vary
        // between runs.
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                // The mask sets the top byte, which makes each pixel opaque and leaves the random
                // colour bits alone.
                noise.setPixel(x, y, random.generate() | 0xFF000000u);
            }
        }
        const QString path = files_.filePath(name);
        EXPECT_TRUE(noise.save(path));
        return path;
    }
    // Writes plain text instead of image data, for the file that makes the image service refuse a
    // pick.
    QString textFile(const QString& name) {
        const QString path = files_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        return path;
    }

    // Stands for the user's own folder. It lies apart from the app's temporary folder, where the
    // compressed copies are made.
    QTemporaryDir files_;
};

TEST_F(ActionImagesControllerTest, APickAsksForTheRoomLeftBesideTheKeptImages) {
    // limitsAsked is what the picker was told it may return at most, one entry for each time it
    // opened; ran is the value pick() returns.
    struct Case {
        const char* name;
        QStringList kept;
        QList<QStringList> picks;
        QList<int> limitsAsked;
        qsizetype added;
        bool ran;
    };
    const QString a = picture("a.png"), b = picture("b.jpg"), c = picture("c.png");
    // The limit is 3 less the kept images: none kept asks for 3, two kept ask for 1, one kept asks
    // for 2. With three kept no room is left, so the picker stays closed and pick() returns false.
    // A cancelled pick did open the picker, so it returns true and adds nothing.
    const Case cases[] = {
        {"nothing kept", {}, {{a, b}}, {3}, 2, true},
        {"two kept: one place", {"actions/k1.png", "actions/k2.png"}, {{a}}, {1}, 1, true},
        {"a cancelled pick", {"actions/k1.png"}, {{}}, {2}, 0, true},
        {"three kept: no pick", {"actions/k1.png", "actions/k2.png", "actions/k3.png"}, {{a}}, {}, 0, false},
    };
    for (const Case& t : cases) {
        imagePicker().picks = t.picks;
        // The cases share one picker, so the limits recorded for the case before are removed
        // first.
        imagePicker().limits.clear();
        const auto images = controller(t.kept);
        EXPECT_EQ(await(images->pick()), t.ran) << t.name;
        EXPECT_EQ(imagePicker().limits, t.limitsAsked) << t.name;
        EXPECT_EQ(images->state().added.size(), t.added) << t.name;
        EXPECT_EQ(images->state().keptNames, t.kept) << t.name;
        EXPECT_FALSE(images->state().processing) << t.name;
        EXPECT_FALSE(images->state().failure) << t.name;
        EXPECT_EQ(images->state().total(), std::min<qsizetype>(3, t.kept.size() + t.added)) << t.name;
    }
}

TEST_F(ActionImagesControllerTest, ARefusedFileAddsNothingOfItsPickAndDeletesTheCopiesMadeForIt) {
    const auto images = controller();
    const QString first = picture("first.png");
    // A first pick that succeeds, so the refusal below can be seen to leave earlier images in
    // place.
    imagePicker().picks = {{first}};
    ASSERT_TRUE(await(images->pick()));
    ASSERT_EQ(images->state().added, QStringList{first});

    const QString large = largePicture("large.png");
    // No matching copy may exist beforehand, or the same check after the pick would say nothing
    // about this pick's copy.
    ASSERT_TRUE(QDir(AppFolders::temporary()).entryList({QStringLiteral("large_*_compressed.jpg")}).isEmpty());
    // The order matters: the large picture comes first, so its copy is already made when the text
    // file is refused. The picture after it is valid, yet it must not join either.
    imagePicker().picks = {{large, textFile("notes.txt"), picture("third.png")}};
    // pick() returns true even though the file was refused. The value tells that a pick ran; the
    // refusal is found in the state's failure.
    ASSERT_TRUE(await(images->pick()));
    EXPECT_EQ(images->state().added, QStringList{first}) << "nothing of the refused pick joins";
    ASSERT_TRUE(images->state().failure);
    EXPECT_EQ(images->state().failure->stage, ActionImagesFailure::Stage::processing);
    EXPECT_TRUE(images->state().failure->error);
    EXPECT_FALSE(images->state().processing);
    EXPECT_TRUE(QFile::exists(large)) << "the user's own file stays";
    EXPECT_TRUE(QDir(AppFolders::temporary()).entryList({QStringLiteral("large_*_compressed.jpg")}).isEmpty())
        << "the compressed copy of the refused pick's first file is gone";

    // The next pick starts without the old failure.
    imagePicker().picks = {{picture("fine.png")}};
    // Starts as true, so the check below also fails if the listener never sees a processing state.
    bool failureWhileRunning = true;
    QMetaObject::Connection watching = images->listen(images.get(), [&](const ActionImagesState& s) {
        if (s.processing) {
            failureWhileRunning = s.failure.has_value();
        }
    });
    ASSERT_TRUE(await(images->pick()));
    // The listener writes to a local variable, so it is cut off once the pick it watches is over.
    QObject::disconnect(watching);
    EXPECT_FALSE(failureWhileRunning);
    EXPECT_FALSE(images->state().failure);
    EXPECT_EQ(images->state().added.size(), 2);
}

TEST_F(ActionImagesControllerTest, OnePickRunsAtATime) {
    const auto images = controller();
    imagePicker().picks = {{picture("a.png")}, {picture("b.png")}};
    // Makes the picker wait until the test completes the hold, which keeps the first pick open
    // while the second is asked for.
    imagePicker().hold.emplace();
    auto first = startTask(images->pick());
    EXPECT_TRUE(images->state().processing);
    // A second set of files is scripted, so if this pick got through it would add an image and
    // raise the count to 2.
    auto second = startTask(images->pick());
    imagePicker().hold->complete();
    finish(first);
    finish(second);
    EXPECT_EQ(imagePicker().limits, QList<int>{3}) << "the second pick never opened the picker";
    EXPECT_EQ(images->state().added.size(), 1);
}

TEST_F(ActionImagesControllerTest, CopiesGoWhenDroppedOrWhenTheControllerGoes) {
    auto images = controller({QStringLiteral("actions/kept.png")});
    const QString large = largePicture("large.png");
    const QString small = picture("small.png");
    // The large picture comes first, so its copy is added at index 0 and the small one, used as
    // picked, at index 1.
    imagePicker().picks = {{large, small}};
    ASSERT_TRUE(await(images->pick()));
    ASSERT_EQ(images->state().added.size(), 2);
    const QString compressed = images->state().added.first();
    // Makes sure that a copy was made; with the original path in the list, the deletion checks
    // below would test the wrong file.
    ASSERT_NE(compressed, large);
    ASSERT_TRUE(QFile::exists(compressed));

    // An added image is dropped by its index and a kept one by its name. Index 1 is the small
    // picture.
    images->removeAdded(1);
    images->removeKept(QStringLiteral("actions/kept.png"));
    EXPECT_EQ(images->state().added, QStringList{compressed});
    EXPECT_TRUE(images->state().keptNames.isEmpty());
    EXPECT_TRUE(QFile::exists(small)) << "a file used as picked is never deleted";

    // Drops the test's reference, the last one, and so destroys the controller. The copy goes
    // later from the event loop, which spinUntil runs.
    images.reset();
    EXPECT_TRUE(QFile::exists(compressed)) << "deleted after the current task, not within it";
    EXPECT_TRUE(spinUntil([&] { return !QFile::exists(compressed); }));
    EXPECT_TRUE(QFile::exists(large));
}

}  // namespace
}  // namespace verdane::test
