// Feature files over real files and scripted dialogs: the size limits, name
// cleaning, cancelled dialogs and the runner's "savePng".
#include "core/file/feature_file_service.h"

#include "core/file/features_channel.h"
#include "core/platform/platform_channel.h"
#include "tests/support/async.h"
#include "tests/support/scripted_file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// What a runner that saved the picture answers.
QCoro::Task<QVariant> savePngAnswer(QString method) {
    // A method other than savePng gets a null answer, so a call under a wrong name would not count
    // as saved.
    co_return method == QLatin1String("savePng") ? QVariant(true) : QVariant();
}

class FeatureFileServiceTest : public ::testing::Test {
protected:
    // The file is closed when it goes out of scope, so the content is on disk before the path is
    // used.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // A file that cannot be opened reads as empty, so comparing with non-empty content also proves
    // that the file was written.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Runs the read to its end and turns the outcome into text: the message of a FormatException,
    // or "no failure". Other exceptions are not caught and fail the test.
    QString formatFailure(QCoro::Task<QByteArray> task) {
        try {
            await(std::move(task));
            return QStringLiteral("no failure");
        } catch (const FormatException& failure) {
            return failure.message();
        }
    }

    QTemporaryDir folder;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<PlatformMessenger> messenger = std::make_shared<PlatformMessenger>();
    // Has to stay below dialogs and messenger: members are initialised in the order they are
    // declared, and this one is built from both.
    FeatureFileService files{dialogs, PlatformChannel(messenger, kFeaturesChannel)};
};

TEST_F(FeatureFileServiceTest, ReadsConfigurationsUpToTwoMebibytes) {
    // The limit is inclusive: a file of exactly this size is read, one byte more is refused.
    const qint64 limit = FeatureFileService::kMaximumConfigurationBytes;
    EXPECT_EQ(await(files.readConfigurationFile(write("exact.json", QByteArray(limit, ' ')))).size(), limit);
    EXPECT_EQ(formatFailure(files.readConfigurationFile(write("over.json", QByteArray(limit + 1, ' ')))),
              QStringLiteral("配置文件超过 2 MiB"));
    EXPECT_EQ(formatFailure(files.readConfigurationFile(write("empty.json", {}))), QStringLiteral("配置文件不能为空"));
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one. Only the failure is
    // checked here, not its message.
    EXPECT_NE(formatFailure(files.readConfigurationFile(write("bad.json", QByteArray("{\"a\":\"\xC3\x28\"}")))),
              QStringLiteral("no failure"));
    // The bytes come as they are, but for a byte-order mark at the start.
    EXPECT_EQ(await(files.readConfigurationFile(write("ok.json", "{\"名\":1}"))), QByteArray("{\"名\":1}"));
    EXPECT_EQ(await(files.readConfigurationFile(write("mark.json", "\xEF\xBB\xBF{\"名\":1}"))), QByteArray("{\"名\":1}"));
    // The result may be empty although an empty file is refused, so emptiness is judged before the
    // mark is taken off.
    EXPECT_EQ(await(files.readConfigurationFile(write("mark-only.json", "\xEF\xBB\xBF"))), QByteArray());
    // A file that shows no size until it is read (as one that grew since it was opened) is read whole.
    const QByteArray status = await(files.readConfigurationFile(QStringLiteral("/proc/self/status")));
    // Files under /proc report a size of 0, so judging by size would refuse this one as empty. The
    // test needs a system with /proc.
    EXPECT_TRUE(status.startsWith("Name:\t")) << status.left(40).toStdString();
    // Pid stands on a later line than Name, so more than the beginning was read.
    EXPECT_TRUE(status.contains("\nPid:\t")) << status.size();
}

TEST_F(FeatureFileServiceTest, PicksAJsonConfigurationOrNothingWhenCancelled) {
    // The answers are used in order: the first pick gets the file, the second is cancelled and
    // must give no value instead of failing.
    dialogs->answers = {write("plan.json", "{}"), std::nullopt};
    EXPECT_EQ(await(files.pickConfiguration()), std::optional<QByteArray>("{}"));
    EXPECT_EQ(await(files.pickConfiguration()), std::nullopt);
    ASSERT_EQ(dialogs->asked.size(), 2);
    // value(0) gives an empty group if none was passed, so a missing filter fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(dialogs->asked[0].groups.value(0).extensions, QStringList{"json"});
    EXPECT_EQ(dialogs->asked[0].groups.value(0).mimeTypes, QStringList{"application/json"});
}

// The attachment limit is inclusive as well. A picked file is reported by its bare name without
// the folder, and a suggested save name is cleaned before the dialog sees it.
TEST_F(FeatureFileServiceTest, AttachmentsUpToTenMebibytesAndCleanedSaveNames) {
    const qint64 limit = FeatureFileService::kMaximumAttachmentBytes;
    // The first pick takes the file at the limit, the second the one a single byte over it.
    dialogs->answers = {write("big.bin", QByteArray(limit, 'x')), write("bigger.bin", QByteArray(limit + 1, 'x'))};
    const std::optional<PickedAttachment> picked = await(files.pickMessageAttachment());
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->bytes.size(), limit);
    EXPECT_EQ(picked->fileName, QStringLiteral("big.bin"));
    try {
        await(files.pickMessageAttachment());
        ADD_FAILURE() << "an attachment over 10 MiB was read";
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("单个附件需在 10 MiB 以内"));
    }

    const QString target = folder.filePath("saved.txt");
    dialogs->answers = {target};
    // The name holds a slash, a backslash and a tab. Each becomes one underscore, so logs/a\b,
    // tab, c.txt is suggested as logs_a_b_c.txt and cannot point into another folder.
    await(files.saveMessageAttachment("report", QStringLiteral("logs/a\\b\tc.txt")));
    EXPECT_EQ(dialogs->asked.last().suggestedName, QStringLiteral("logs_a_b_c.txt"));
    EXPECT_EQ(read(target), QByteArray("report"));
}

TEST_F(FeatureFileServiceTest, CancellingASaveWritesNothing) {
    dialogs->answers = {std::nullopt};
    EXPECT_FALSE(await(files.saveJpeg("jpeg", QStringLiteral("poster.jpg"))));
    // The filter offers both spellings of the extension, although the suggested name uses only
    // jpg.
    EXPECT_EQ(dialogs->asked.last().groups.value(0).extensions, (QStringList{"jpg", "jpeg"}));
    const QString target = folder.filePath("poster.jpg");
    dialogs->answers = {target};
    EXPECT_TRUE(await(files.saveJpeg("jpeg", QStringLiteral("poster.jpg"))));
    EXPECT_EQ(read(target), QByteArray("jpeg"));
    // Lists the whole folder: the cancelled save left nothing behind, and the successful one left
    // no further file beside its target.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"poster.jpg"});
}

// The answer comes from the runner over the channel: no handler means an exception, true means
// saved, and a null answer means not saved.
TEST_F(FeatureFileServiceTest, SavePngAsksTheRunnerAndFailsWithoutOne) {
    // Must come before a handler is set, as the messenger has none at this point.
    EXPECT_THROW(await(files.savePng("png")), MissingPluginException);
    QVariant received;
    // Not a coroutine itself: it records the arguments at once and returns the task of
    // savePngAnswer, which takes the method by value and so does not depend on this lambda staying
    // alive.
    messenger->setMethodCallHandler(kFeaturesChannel, [&received](QString method, QVariant arguments) {
        received = arguments;
        return savePngAnswer(std::move(method));
    });
    EXPECT_TRUE(await(files.savePng("png-bytes")));
    // The picture travels in a map under "bytes". The service sends it on even though it is not a
    // PNG; turning such bytes down is left to the receiving side.
    EXPECT_EQ(received.toMap().value(QStringLiteral("bytes")).toByteArray(), QByteArray("png-bytes"));
    // Takes the place of the handler above. A null answer has to come out as false, not as an
    // error.
    messenger->setMethodCallHandler(kFeaturesChannel,
                                    [](QString, QVariant) -> QCoro::Task<QVariant> { co_return QVariant(); });
    EXPECT_FALSE(await(files.savePng("png-bytes")));
}

}  // namespace
}  // namespace verdane::test
