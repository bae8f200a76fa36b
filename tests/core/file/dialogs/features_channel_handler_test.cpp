// The runner's "savePng" over a scripted save dialog, called through the
// channel as the application calls it.
#include "core/file/dialogs/features_channel_handler.h"

#include "core/file/feature_file_service.h"
#include "core/file/features_channel.h"
#include "tests/support/async.h"
#include "tests/support/scripted_file_dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(FeaturesChannelHandler, SavesThePngWhereTheUserChoosesAndAnswersWhetherItDid) {
    QTemporaryDir folder;
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    auto messenger = std::make_shared<PlatformMessenger>();
    // The handler gets the dialogs that are checked below, while the service gets a separate set.
    // A request recorded in dialogs has therefore come through the channel.
    messenger->setMethodCallHandler(kFeaturesChannel, featuresChannelHandler(dialogs));
    FeatureFileService files(std::make_shared<ScriptedFileDialogs>(), PlatformChannel(messenger, kFeaturesChannel));
    // Only the 8-byte PNG signature is real; the rest need not be an image for the bytes to be
    // accepted.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + "image";

    const QString target = folder.filePath("share.png");
    // One answer for each of the first three calls: a writable path, a cancelled dialog, and a
    // path whose folder does not exist.
    dialogs->answers = {target, std::nullopt, folder.filePath("missing/share.png")};
    EXPECT_TRUE(await(files.savePng(png)));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);
    EXPECT_TRUE(dialogs->asked[0].suggestedName.endsWith(QStringLiteral(".png")));
    EXPECT_FALSE(await(files.savePng(png))) << "a cancelled dialog saves nothing";
    EXPECT_FALSE(await(files.savePng(png))) << "an unwritable path is not saved";
    // The scripted answers are used up by now, so this call must be turned down before a dialog is
    // asked for.
    EXPECT_FALSE(await(files.savePng("not a png")));
    EXPECT_EQ(dialogs->asked.size(), 3) << "bytes that are not a PNG never open the dialog";
    // The handler is registered, but a method it does not know looks to the caller like a missing
    // plugin.
    EXPECT_THROW(await(PlatformChannel(messenger, kFeaturesChannel).invokeMethod(QStringLiteral("other"))),
                 MissingPluginException);
}

}  // namespace
}  // namespace verdane::test
