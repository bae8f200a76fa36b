/*
 * Runs the Cantonese pack download against a loopback service, with small files in place of the
 * real ones. The fixture keeps the real listing's paths but computes size, digest and address from
 * the bytes it uploads, so an unchanged listing succeeds. Each refusal is then made by altering
 * one entry or one limit of that listing. A successful download leaves a staging folder that the
 * pack store accepts as installed, and a refused one must leave no marker in it.
 */
#include "core/error/platform_errors.h"
#include "features/read_aloud/infrastructure/cantonese_pack_download.h"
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

// The thirteen files of the Cantonese pack, small ones made by the test and served over loopback.
class CantonesePackDownloadTest : public TestServiceTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up first, because the uploads below go through its
        // service.
        TestServiceTest::SetUp();
        package = makeZip({{QStringLiteral("canto_hk_g2p/data/char.bin"), QByteArray("characters")},
                           {QStringLiteral("canto_hk_g2p/data/word.bin"), QByteArray("words")},
                           {QStringLiteral("canto_hk_g2p/__init__.py"), QByteArray("print()")},
                           {QStringLiteral("canto_hk_g2p-2.6.1.dist-info/licenses/LICENSE"), QByteArray("licence")},
                           {QStringLiteral("canto_hk_g2p-2.6.1.dist-info/licenses/NOTICE"), QByteArray("notice")}});
        for (qsizetype i = 0; i < cantonesePackFiles().size(); ++i) {
            const CantonesePackFile& listed = cantonesePackFiles()[i];
            // Each plain file contains its own path, so no two files share a digest and a mix-up
            // between them would be noticed. The wheel must be a real archive, since members are
            // taken out of it.
            const QByteArray bytes = listed.path == QLatin1String("frontend.whl")
                                         ? package
                                         : QByteArray("content of ") + listed.path.toUtf8();
            const QString name = QStringLiteral("canto-%1").arg(i);
            upload(name, bytes);
            files << CantonesePackFile{listed.path, bytes.size(), sha256Of(bytes),
                                       service().url(QStringLiteral("/read-aloud/files/") + name)};
        }
    }
    void upload(const QString& name, const QByteArray& bytes) {
        service().control("PUT", QStringLiteral("/__control/read-aloud/files/") + name, bytes);
    }
    // Waits for the whole download, so a failure comes out of this call as an exception. It uses
    // whichever token the fixture holds at that moment.
    void download(QList<CantonesePackFile> listed, CantonesePackLimits limits = {}) {
        await(downloadCantonesePack(token, client, [this](double p) { progress << p; }, staging(), std::move(listed),
                                    marker, limits));
    }
    QString staging() const { return home.filePath(QStringLiteral("canto-nano-v1.staging")); }
    // Returns the error code, or an empty text when the run succeeds, so an expected refusal that
    // does not happen fails the comparison. Other exception types pass through.
    QString failureOf(const std::function<void()>& run) {
        try {
            run();
        } catch (const FormatException& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir home;
    QByteArray package;
    QList<CantonesePackFile> files;
    QList<double> progress;
    // The digest of an arbitrary text is enough here: the download writes it as the marker, and
    // the check compares it with the pack definition.
    const QString marker = sha256Of("marker");
    std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>();
    std::shared_ptr<HttpClient> client = makeSpeechDownloadClient();
};

TEST_F(CantonesePackDownloadTest, FetchesEveryFileTakesTheDictionariesAndMarksTheFolder) {
    download(files);
    const VoicePackDefinition pack = [&] {
        VoicePackDefinition definition = voicePackDefinition(voice_pack_ids::canto);
        // Works on a copy of the real definition, because its own digest would not match the
        // marker used here.
        definition.sha256 = marker;
        return definition;
    }();
    // Thirteen listed files, less the wheel, plus two dictionaries and two licence texts from
    // inside it, make sixteen.
    EXPECT_TRUE(VoicePackStore::packInstalledBlocking(staging(), pack)) << "the sixteen files and the marker";
    EXPECT_FALSE(QFileInfo::exists(staging() + QStringLiteral("/frontend.whl")));
    EXPECT_FALSE(QFileInfo::exists(staging() + QStringLiteral("/__init__.py"))) << "only the members we name";
    QFile words(staging() + QStringLiteral("/word.bin"));
    words.open(QIODevice::ReadOnly);
    // Members land directly in the staging folder under their last path part, with their bytes
    // unchanged.
    EXPECT_EQ(words.readAll(), "words");
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    // Equal neighbours are allowed; progress may pause but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(CantonesePackDownloadTest, RefusesWhatDoesNotMatchItsListing) {
    // One byte more than listed: the transfer is cancelled.
    QList<CantonesePackFile> tooLong = files;
    // The service still sends the full file, so the last byte is the one that goes over.
    tooLong[2].size -= 1;
    try {
        download(tooLong);
        ADD_FAILURE() << "a file past its size";
    } catch (...) {
        // This refusal arrives as a cancellation and not as a FormatException, so failureOf could
        // not catch it. The code is found on the token instead.
        EXPECT_TRUE(isDownloadCancellation(std::current_exception()));
        EXPECT_EQ(token->reason(), "VOICE_PACK_SIZE");
    }
    // The old token stays cancelled and would end the next downloads before they could reach their
    // own refusal.
    token = std::make_shared<CancelToken>();

    QList<CantonesePackFile> otherDigest = files;
    otherDigest[4].sha256 = sha256Of("something else");
    QList<CantonesePackFile> unpinned = files;
    unpinned[7].url.clear();
    QList<CantonesePackFile> missingMember = files;
    const QByteArray withoutNotice = makeZip({{QStringLiteral("canto_hk_g2p/data/char.bin"), QByteArray("c")},
                                              {QStringLiteral("canto_hk_g2p/data/word.bin"), QByteArray("w")},
                                              {QStringLiteral("canto_hk_g2p-2.6.1.dist-info/licenses/LICENSE"), QByteArray("l")}});
    upload(QStringLiteral("without-notice"), withoutNotice);
    // Size and digest match this archive, so it passes the checksum and fails only when its
    // members are taken. The line relies on the wheel being the last listed file.
    missingMember.last() = {QStringLiteral("frontend.whl"), withoutNotice.size(), sha256Of(withoutNotice),
                            service().url(QStringLiteral("/read-aloud/files/without-notice"))};
    struct Case {
        const char* name;
        QList<CantonesePackFile> listed;
        CantonesePackLimits limits;
        const char* code;
    };
    // With a member cap of 8 bytes, "characters" is too long at 10, while "words", "licence" and
    // "notice" fit at 5, 7 and 6.
    const std::vector<Case> cases{
        {"right length, other content", otherDigest, {}, "VOICE_PACK_CHECKSUM"},
        {"a file without an address", unpinned, {}, "VOICE_PACK_CHECKSUM"},
        {"a dictionary over the member cap", files, {.memberBytes = 8}, "VOICE_PACK_DICTIONARY"},
        {"a licence text missing", missingMember, {}, "VOICE_PACK_DICTIONARY"},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, so the marker check below speaks for this case
        // alone.
        QDir(staging()).removeRecursively();
        EXPECT_EQ(failureOf([&] { download(c.listed, c.limits); }), c.code) << c.name;
        EXPECT_FALSE(QFileInfo::exists(staging() + QStringLiteral("/verified.sha256"))) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
