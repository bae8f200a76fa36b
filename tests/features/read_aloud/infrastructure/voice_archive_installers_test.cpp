/*
 * Builds small archives in memory, writes each to a temporary folder and runs the voice pack or
 * speech runtime installer on it, then looks at what landed in the staging folder. An installer
 * reports failure by throwing, and failureOf turns that into text, so a test compares one string
 * for success and failure alike. The expected digest is worked out from the bytes just made unless
 * a test wants a mismatch. Staging is emptied between the runs of a test, so files from one run
 * can't decide the next.
 */
#include "features/read_aloud/infrastructure/voice_archive_installers.h"
#include "tests/features/read_aloud/archive_maker.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Gives the exception's text, or "(installed)" when nothing was thrown, so an unexpected error
// shows its code in the test output. Only exceptions derived from std::exception become text;
// others escape to the test framework.
QString failureOf(const std::function<void()>& install) {
    try {
        install();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("(installed)");
}

// Only the digest varies. The root and the two required names must stay in step with goodPack.
VoicePackDefinition testPack(const QString& sha256) {
    return {.id = QStringLiteral("melo-zh-en-v1"),
            .archiveUrl = QStringLiteral("https://example.invalid/pack.tar.bz2"),
            .sha256 = sha256,
            .archiveRoot = QStringLiteral("root"),
            .requiredFiles = {QStringLiteral("model.onnx"), QStringLiteral("dict/words.txt")}};
}

// Installs as it stands; several refusal cases append one bad member to it, so that member alone
// explains the error. The last member lies under the root but is not among the required files.
const QList<ArchiveMember> goodPack{{QStringLiteral("root"), {}, ArchiveMember::folder},
                                    {QStringLiteral("root/model.onnx"), QByteArray("model bytes")},
                                    {QStringLiteral("root/dict/words.txt"), QByteArray("words")},
                                    {QStringLiteral("root/extra.bin"), QByteArray("not required")}};

class InstallerTest : public ::testing::Test {
protected:
    // Writes the archive, then derives the pack's digest from those same bytes. With rightDigest
    // false the pack carries 64 equal digits instead, which have the length of a digest but do not
    // match the archive.
    QString install(const QList<ArchiveMember>& members, VoicePackLimits limits = {}, bool rightDigest = true) {
        const QByteArray archive = makeArchive(members, ArchiveCompression::bzip2);
        writeBytes(archivePath, archive);
        const VoicePackDefinition pack = testPack(rightDigest ? sha256Of(archive) : QString(64, QLatin1Char('0')));
        return failureOf([&] { installVoicePack(archivePath, staging, pack, limits); });
    }
    // Must stay declared before the two paths, which are initialised from it in declaration order.
    // Staging is only a name here: nothing creates that folder before the pack installer runs.
    QTemporaryDir folder;
    QString archivePath = folder.filePath(QStringLiteral("pack.part"));
    QString staging = folder.filePath(QStringLiteral("pack.staging"));
};

TEST_F(InstallerTest, APackArchiveBecomesAMarkedFolderOfItsRequiredFiles) {
    ASSERT_EQ(install(goodPack), "(installed)");
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/model.onnx")));
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/dict/words.txt")));
    EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("/extra.bin"))) << "only the files we name are written";
    // The marker holds the digest of the whole archive, not of the unpacked files, and nothing
    // else: the comparison takes in the full content, so even a trailing newline would fail it.
    QFile marker(staging + QStringLiteral("/verified.sha256"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    QFile archive(archivePath);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(marker.readAll()), sha256Of(archive.readAll()));
}

TEST_F(InstallerTest, RefusesArchivesThatAreWrongOrUnsafe) {
    // The last two fields have defaults, so a row gives them only when the digest or the limits
    // are what it tests.
    struct Case {
        const char* name;
        QList<ArchiveMember> members;
        QString error;
        bool rightDigest = true;
        VoicePackLimits limits = {};
    };
    // One bad member refuses the whole archive, even one that is not required: other/readme fails
    // by lying outside the root, while goodPack's extra.bin inside it is just left out. In the
    // hard link row the name is a required one, so only the member's type can be the reason. In
    // the last row the required files hold 11 and 5 bytes: neither passes the cap of 12 alone, but
    // together they make 16, so the cap has to count the sum.
    const std::vector<Case> cases{
        {"another digest", goodPack, "FormatException: VOICE_PACK_CHECKSUM", false},
        {"a .. part", goodPack + QList<ArchiveMember>{{QStringLiteral("root/../evil"), QByteArray("x")}},
         "FormatException: VOICE_PACK_PATH"},
        {"another top folder, not required",
         goodPack + QList<ArchiveMember>{{QStringLiteral("other/readme"), QByteArray("x")}},
         "FormatException: VOICE_PACK_PATH"},
        {"an absolute name", goodPack + QList<ArchiveMember>{{QStringLiteral("/root/model.onnx"), QByteArray("x")}},
         "FormatException: VOICE_PACK_PATH"},
        {"a symbolic link",
         goodPack + QList<ArchiveMember>{{QStringLiteral("root/link"), {}, ArchiveMember::symlink, QStringLiteral("/etc")}},
         "FormatException: VOICE_PACK_PATH"},
        {"a hard link to a required name",
         {{QStringLiteral("root/dict/words.txt"), QByteArray("w")},
          {QStringLiteral("root/model.onnx"), {}, ArchiveMember::hardlink, QStringLiteral("/etc/passwd")}},
         "FormatException: VOICE_PACK_PATH"},
        {"a required file missing", {{QStringLiteral("root/model.onnx"), QByteArray("m")}},
         "FormatException: VOICE_PACK_INCOMPLETE"},
        {"over the size cap", goodPack, "FormatException: VOICE_PACK_SIZE", true, {.unpackedBytes = 12}},
    };
    for (const Case& c : cases) {
        // Each row starts without a staging folder, so a marker found below can only come from
        // that row's own run.
        QDir(staging).removeRecursively();
        EXPECT_EQ(install(c.members, c.limits, c.rightDigest), c.error) << c.name;
        // The marker stands for a finished install, so a refused archive must not leave one,
        // whatever else was written before the failure.
        EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("/verified.sha256"))) << c.name;
    }
}

TEST_F(InstallerTest, TheEnglishPackKeepsThreeSpeakers) {
    // The entry is 4 + 10 + 2 + 3 = 19 bytes. It overwrites 19 filler bytes at 4900, so the model
    // keeps its size of 5000.
    const QByteArray entry = QByteArray::fromHex("72110a0a") + "n_speakers" + QByteArray::fromHex("1203") + "103";
    QByteArray model(5000, 'm');
    model.replace(4900, entry.size(), entry);
    const auto englishArchive = [&](qint64 voicesBytes, const QByteArray& modelBytes) {
        return QList<ArchiveMember>{{QStringLiteral("kokoro/model.int8.onnx"), modelBytes},
                                    {QStringLiteral("kokoro/voices.bin"), QByteArray(voicesBytes, '\0')}};
    };
    // Does the work of install() for a pack with its own id, root and file names, which testPack
    // can't give.
    const auto installEnglish = [&](const QList<ArchiveMember>& members) {
        QDir(staging).removeRecursively();
        const QByteArray archive = makeArchive(members, ArchiveCompression::bzip2);
        writeBytes(archivePath, archive);
        const VoicePackDefinition pack{.id = QStringLiteral("kokoro-en-v1.1-int8"),
                                       .sha256 = sha256Of(archive),
                                       .archiveRoot = QStringLiteral("kokoro"),
                                       .requiredFiles = {QStringLiteral("model.int8.onnx"), QStringLiteral("voices.bin")}};
        return failureOf([&] { installVoicePack(archivePath, staging, pack); });
    };
    ASSERT_EQ(installEnglish(englishArchive(english_pack::voicesBytes, model)), "(installed)");
    // The archive held voicesBytes bytes for this file, so the installer cuts it while unpacking
    // rather than copying it.
    EXPECT_EQ(QFileInfo(staging + QStringLiteral("/voices.bin")).size(), english_pack::keptVoicesBytes);
    QFile edited(staging + QStringLiteral("/model.int8.onnx"));
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    const QByteArray after = edited.readAll();
    // The value shrinks from "103" to "3", two characters fewer, so 5000 bytes become 4998.
    EXPECT_EQ(after.size(), model.size() - 2);
    // Two bytes before the value have to follow it: 03 becomes 01 and 11 becomes 0f, each lower by
    // two. A changed value with the old bytes around it would not match here.
    EXPECT_TRUE(after.contains(QByteArray::fromHex("720f0a0a") + "n_speakers" + QByteArray::fromHex("1201") + "3"));

    EXPECT_EQ(installEnglish(englishArchive(english_pack::keptVoicesBytes, model)),
              "FormatException: VOICE_PACK_SPEAKERS") << "already three speakers";
    // Puts a second copy of the entry at 4000 beside the one at 4900. With two matches the
    // installer refuses instead of picking one.
    QByteArray twice = model;
    twice.replace(4000, entry.size(), entry);
    EXPECT_EQ(installEnglish(englishArchive(english_pack::voicesBytes, twice)),
              "FormatException: VOICE_PACK_SPEAKER_METADATA");
    EXPECT_EQ(installEnglish(englishArchive(english_pack::voicesBytes, QByteArray(100, 'm'))),
              "FormatException: VOICE_PACK_MODEL");
}

VoiceRuntimeBundle testBundle(const QString& archiveSha, const QMap<QString, VoiceRuntimeFile>& files) {
    return {.id = QStringLiteral("sherpa-test"), .url = QStringLiteral("https://x.invalid/r.tgz"), .sha256 = archiveSha,
            .files = files};
}

// Each map key is a path inside the archive; its value gives the file name to write and the digest
// of that one library. The archive and every listed library are thus checked separately.
TEST_F(InstallerTest, RuntimeBundlesInstallOnlyListedVerifiedLibraries) {
    const QByteArray ort("ort library"), speech("speech library");
    const QMap<QString, VoiceRuntimeFile> listed{
        {QStringLiteral("lib/libonnxruntime.so"), {QStringLiteral("libonnxruntime.so"), sha256Of(ort)}},
        {QStringLiteral("lib/libspeech.so"), {QStringLiteral("libspeech.so"), sha256Of(speech)}}};
    const QList<ArchiveMember> good{{QStringLiteral("lib/libonnxruntime.so"), ort},
                                    {QStringLiteral("lib/libspeech.so"), speech},
                                    {QStringLiteral("lib/unlisted.so"), QByteArray("extra")}};
    const auto installRuntime = [&](const QList<ArchiveMember>& members, QMap<QString, VoiceRuntimeFile> files,
                                    bool rightDigest = true) {
        QDir(staging).removeRecursively();
        // Unlike the pack tests, these hand the installer a staging folder that already exists and
        // is empty.
        QDir().mkpath(staging);
        const QByteArray archive = makeArchive(members, ArchiveCompression::gzip);
        writeBytes(archivePath, archive);
        return failureOf([&] {
            installVoiceRuntime(archivePath, staging,
                                testBundle(rightDigest ? sha256Of(archive) : QString(64, QLatin1Char('1')), files));
        });
    };
    ASSERT_EQ(installRuntime(good, listed), "(installed)");
    // The full listing, sorted by name as QDir does by default, shows that unlisted.so was left
    // out and nothing else was added.
    EXPECT_EQ(QDir(staging).entryList(QDir::Files),
              (QStringList{"libonnxruntime.so", "libspeech.so", "verified.sha256"}));

    EXPECT_EQ(installRuntime(good, listed, false), "FormatException: VOICE_RUNTIME_CHECKSUM");
    // The archive digest is right here, so the error comes from the check of the single library.
    auto wrongDigest = listed;
    wrongDigest[QStringLiteral("lib/libspeech.so")].sha256 = sha256Of("other");
    EXPECT_EQ(installRuntime(good, wrongDigest), "FormatException: VOICE_RUNTIME_BINARY_CHECKSUM");
    // The archive path stays as it was; only the name to write gains a folder part, and that is
    // enough to refuse the bundle.
    auto withFolder = listed;
    withFolder[QStringLiteral("lib/libspeech.so")].name = QStringLiteral("sub/libspeech.so");
    EXPECT_EQ(installRuntime(good, withFolder), "FormatException: VOICE_RUNTIME_ARCHIVE");
    EXPECT_EQ(installRuntime({good[0], {QStringLiteral("lib/libspeech.so"), {}, ArchiveMember::symlink,
                                        QStringLiteral("/usr/lib/libc.so.6")}},
                             listed),
              "FormatException: VOICE_RUNTIME_ARCHIVE");
    EXPECT_EQ(installRuntime({good[0]}, listed), "FormatException: VOICE_RUNTIME_INCOMPLETE");
    // Calls the installer directly because installRuntime always supplies a digest. The archive
    // and the staging folder are the ones the previous call left behind.
    EXPECT_EQ(failureOf([&] {
                  installVoiceRuntime(archivePath, staging, testBundle(QString(), listed));
              }),
              "FormatException: VOICE_RUNTIME_CHECKSUM")
        << "an unpinned bundle is refused";
}

}  // namespace
}  // namespace verdane::test
