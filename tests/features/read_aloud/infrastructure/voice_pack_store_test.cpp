/*
 * Runs the voice pack store against a local test service that serves a runtime archive and a pack
 * archive, and follows what the store puts under a temporary home folder. A download brings in the
 * runtime and the pack, reports both through one state object, and counts finished changes in its
 * revision. The tests cover repair, missing digests, bad bytes, cancelling, the size cap and
 * clearing an old pack. They also check that a failed transfer leaves no partial files and does
 * not leave the store busy.
 */
#include "features/read_aloud/infrastructure/speech_download.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"
#include "tests/features/read_aloud/archive_maker.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// A pack and its runtime made by the test and served by the test service.
class VoicePackStoreTest : public TestServiceTest {
protected:
    // The archives are made before the uploads and kept as members, because pack() and runtimes()
    // compute their digests from them later.
    void SetUp() override {
        TestServiceTest::SetUp();
        runtimeArchive = makeArchive({{QStringLiteral("lib/libonnxruntime.so"), ort}}, ArchiveCompression::gzip);
        packArchive = makeArchive({{QStringLiteral("root/model.onnx"), QByteArray(4000, 'm')},
                                   {QStringLiteral("root/tokens.txt"), QByteArray("a 1\nb 2\n")}},
                                  ArchiveCompression::bzip2);
        upload(QStringLiteral("runtime.tar.gz"), runtimeArchive);
        upload(QStringLiteral("melo.tar.bz2"), packArchive);
    }
    // Uploading under a name used before changes what later downloads get. It does not touch
    // packArchive, so the digest in pack() still belongs to the good archive.
    void upload(const QString& name, const QByteArray& bytes) {
        service().control("PUT", QStringLiteral("/__control/read-aloud/files/") + name, bytes);
    }
    VoicePackDefinition pack() const {
        return {.id = QStringLiteral("melo-zh-en-v1"),
                .archiveUrl = service().url(QStringLiteral("/read-aloud/files/melo.tar.bz2")),
                .sha256 = sha256Of(packArchive),
                .archiveRoot = QStringLiteral("root"),
                .requiredFiles = {QStringLiteral("model.onnx"), QStringLiteral("tokens.txt")}};
    }
    // Without the pin only the archive digest is left empty; the address, the file list and the
    // library's own digest stay filled in.
    VoiceRuntimeTable runtimes(bool pinned = true) const {
        VoiceRuntimeBundle bundle{.id = QStringLiteral("sherpa-test"),
                                  .url = service().url(QStringLiteral("/read-aloud/files/runtime.tar.gz")),
                                  .sha256 = pinned ? sha256Of(runtimeArchive) : QString(),
                                  .files = {{QStringLiteral("lib/libonnxruntime.so"),
                                             {QStringLiteral("libonnxruntime.so"), sha256Of(ort)}}}};
        // The outer key is the target and has to equal the one makeStore passes; the inner key
        // names the engine.
        return {{QStringLiteral("test-x64"), {{QStringLiteral("sherpa"), bundle}}}};
    }
    // The default cap is 200 * 1024 * 1024 bytes. Stores made in one test share the same home, so
    // a later one sees what an earlier one installed. The folder path is copied into the callback,
    // which therefore does not depend on the fixture.
    std::shared_ptr<VoicePackStore> makeStore(VoiceRuntimeTable table, qint64 archiveBytes = 209715200) {
        auto store = std::make_shared<VoicePackStore>(VoicePackStoreOptions{
            .supportFolder = [path = home.path()] { return path; },
            .packs = {pack()},
            .runtimes = std::move(table),
            .target = QStringLiteral("test-x64"),
            .archiveBytes = archiveBytes});
        return store;
    }
    // Finds unfinished work by its suffix, both folders and files. It is also empty when
    // voice_packs does not exist at all.
    QStringList leftovers() const {
        return QDir(home.path() + QStringLiteral("/voice_packs"))
            .entryList(QStringList{QStringLiteral("*.staging"), QStringLiteral("*.part")});
    }

    const QByteArray ort = QByteArray("a stand-in runtime");
    QByteArray runtimeArchive, packArchive;
    QTemporaryDir home;
};

TEST_F(VoicePackStoreTest, DownloadsTheRuntimeAndThePackThenFindsBothInstalled) {
    auto store = makeStore(runtimes());
    QList<double> progress;
    // Records the progress at every state change, so the order of the values can be checked after
    // the download.
    QObject::connect(store.get(), &StateNotifierBase::stateChanged, [&] { progress << store->state().progress; });
    EXPECT_EQ(await(store->installedPath(pack())), std::nullopt);
    await(store->download(pack()));
    EXPECT_EQ(store->state().revision, 1);
    EXPECT_FALSE(store->state().busy);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // Runtime and pack share one progress value: it must not fall back when the store goes from
    // the first archive to the second.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    const auto installed = await(store->verifiedInstallation(pack()));
    ASSERT_TRUE(installed.has_value());
    EXPECT_TRUE(QFileInfo::exists(installed->runtimeFolder + QStringLiteral("/libonnxruntime.so")));
    EXPECT_TRUE(leftovers().isEmpty());

    // Installed again: nothing is downloaded, the revision still rises.
    const auto before = service().requests().size();
    await(store->download(pack()));
    EXPECT_EQ(service().requests().size(), before);
    EXPECT_EQ(store->state().revision, 2);

    // A changed library makes the runtime, and so the pack, not installed.
    writeBytes(installed->runtimeFolder + QStringLiteral("/libonnxruntime.so"), QByteArray("tampered"));
    EXPECT_EQ(await(store->installedPath(pack())), std::nullopt);
    await(store->download(pack()));
    EXPECT_TRUE(await(store->installedPath(pack())).has_value()) << "installed again";

    await(store->remove(pack()));
    EXPECT_EQ(await(store->installedPath(pack())), std::nullopt);
    // Traced through the test: first download 1, repeated download 2, repair 3, removal 4. The
    // installedPath queries in between do not count.
    EXPECT_EQ(store->state().revision, 4);
}

// Both stores must fail before the runtime archive is requested: the first lacks its digest, the
// second has no row for the target at all.
TEST_F(VoicePackStoreTest, NothingUnpinnedIsDownloaded) {
    auto store = makeStore(runtimes(false));
    try {
        await(store->download(pack()));
        FAIL();
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), "VOICE_RUNTIME_CHECKSUM");
    }
    auto noRow = makeStore({});
    EXPECT_THROW(await(noRow->download(pack())), FormatException);
    EXPECT_EQ(await(noRow->installedPath(pack())), std::nullopt) << "a target without a row has nothing installed";
    // Asked once after both attempts, so it covers the two stores together.
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), QStringLiteral("/read-aloud/files/runtime.tar.gz")).isEmpty());
    EXPECT_FALSE(store->state().busy);
}

// The settings come back in a fixed order, the runtime's before the pack's.
TEST_F(VoicePackStoreTest, AnUnpinnedPackNamesTheBuildSettingsItLacks) {
    VoicePackDefinition unpinnedPack = pack();
    unpinnedPack.archiveUrl.clear();
    unpinnedPack.sha256.clear();
    const QStringList sherpa{"VERDANE_VOICE_RUNTIME_SHERPA_URL", "VERDANE_VOICE_RUNTIME_SHERPA_SHA256",
                             "VERDANE_VOICE_RUNTIME_SHERPA_ORT_SHA256", "VERDANE_VOICE_RUNTIME_SHERPA_LIB_SHA256"};
    const QStringList melo{"VERDANE_VOICE_PACK_MELO_URL", "VERDANE_VOICE_PACK_MELO_SHA256"};
    // A runtime without its archive digest reports all four of its settings, although
    // runtimes(false) still fills in the address and the library digest. The names are thus given
    // as a group, not value by value.
    const struct {
        const char* name;
        bool runtimePinned;
        VoicePackDefinition pack;
        QStringList missing;
    } cases[] = {
        {"all pinned", true, pack(), {}},
        {"runtime unpinned", false, pack(), sherpa},
        {"pack unpinned", true, unpinnedPack, melo},
        {"nothing pinned", false, unpinnedPack, sherpa + melo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeStore(runtimes(c.runtimePinned))->missingPins(c.pack), c.missing);
    }
    // This build's own table and packs, with no build settings given: every pack says what it lacks.
    VoicePackStore shipped(VoicePackStoreOptions{.supportFolder = [path = home.path()] { return path; }});
    for (const VoicePackDefinition& definition : shipped.packs()) {
        SCOPED_TRACE(definition.id.toStdString());
        EXPECT_FALSE(shipped.missingPins(definition).isEmpty());
    }
}

TEST_F(VoicePackStoreTest, ABadArchiveLeavesNoFolderAndTheNextDownloadWorks) {
    auto store = makeStore(runtimes());
    // pack() still carries the digest of the good archive, so the download itself succeeds and the
    // check of the bytes is what fails.
    upload(QStringLiteral("melo.tar.bz2"), QByteArray("not the pinned archive"));
    try {
        await(store->download(pack()));
        FAIL();
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), "VOICE_PACK_CHECKSUM");
    }
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/voice_packs/melo-zh-en-v1")));
    // The revision counts completed downloads only, so a failed one leaves it at 0.
    EXPECT_EQ(store->state().revision, 0);
    // The same store is used again on purpose: the failure must not leave a state that blocks the
    // next attempt.
    upload(QStringLiteral("melo.tar.bz2"), packArchive);
    await(store->download(pack()));
    EXPECT_TRUE(await(store->installedPath(pack())).has_value());
}

TEST_F(VoicePackStoreTest, CancelAndTheSizeCapEndTheTransfer) {
    auto store = makeStore(runtimes());
    await(store->download(pack()));
    await(store->remove(pack()));
    // Sends 10 bytes and then pauses for 20 seconds, which keeps the transfer open while the
    // checks below run. Cancelling has to end it without sitting out the pause.
    service().script({.path = QStringLiteral("/read-aloud/files/melo.tar.bz2"),
                      .body = packArchive,
                      .stallAfterBytes = 10,
                      .stallMs = 20000});
    // Started rather than awaited, because the test has to act while the download is running.
    auto downloading = startTask(store->download(pack()));
    ASSERT_TRUE(spinUntil([&] { return store->state().progress > 0.15; }));
    EXPECT_TRUE(store->state().busy);
    await(store->download(pack()));  // returns at once while one runs
    EXPECT_EQ(store->state().activePackId, QStringLiteral("melo-zh-en-v1"));
    await(store->remove(pack()));
    // Read after the removal and before the cancel, so the comparison further down also shows that
    // a cancelled download does not raise the revision.
    const int revision = store->state().revision;
    store->cancel();
    finish(downloading);
    EXPECT_TRUE(isDownloadCancellation(downloading.error()));
    EXPECT_EQ(store->state().revision, revision) << "removing during a download did nothing";
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(store->state().busy);

    // A cap of 100 bytes ends the transfer from inside the store. It arrives as the same kind of
    // failure as a cancel, and only the token's reason, "too large", tells the two apart.
    auto capped = makeStore(runtimes(), 100);
    try {
        await(capped->download(pack()));
        FAIL();
    } catch (const HttpClientException& error) {
        EXPECT_EQ(error.kind(), HttpFailureKind::cancel);
        ASSERT_TRUE(error.requestOptions().cancelToken);
        EXPECT_EQ(error.requestOptions().cancelToken->reason(), "too large");
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(VoicePackStoreTest, TheRetiredPackIsClearedAndOnlyHttpsIsFetched) {
    const QString retired = home.path() + QStringLiteral("/voice_packs/kokoro-zh-en-v1.1-int8");
    // The folder gets a subfolder, so clearing it has to be recursive; the .part file lies beside
    // the folder and has to be removed separately.
    QDir().mkpath(retired + QStringLiteral("/sub"));
    writeBytes(retired + QStringLiteral(".part"), "x");
    auto store = makeStore(runtimes());
    await(store->clearRetiredCache());
    EXPECT_FALSE(QFileInfo::exists(retired));
    EXPECT_FALSE(QFileInfo::exists(retired + QStringLiteral(".part")));

    // Differs from the working pack in the scheme alone, with the runtime pinned and served, so
    // the scheme is what gets refused.
    VoicePackDefinition plain = pack();
    plain.archiveUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    EXPECT_THROW(await(store->download(plain)), FormatException);
}

}  // namespace
}  // namespace verdane::test
