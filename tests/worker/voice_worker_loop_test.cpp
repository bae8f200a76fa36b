/*
 * Sends requests to the voice worker loop as JSON arrays and checks its answers, the wave files
 * and the log that the scripted synthesizers leave in the pack folder. An answer holds the
 * request's id, a success flag and then either the length in milliseconds or an error message. The
 * log shows what the answers cannot: when a synthesizer was created, used or destroyed. The loop
 * keeps its loaded model between requests, so the order of the calls within a test matters.
 */
#include "tests/features/read_aloud/voice_fixture_packs.h"
#include "worker/voice/cantonese_runtime.h"
#include "worker/voice/voice_worker_loop.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The worker's requests over fixture packs and the stand-in runtimes.
class VoiceWorkerLoopTest : public ::testing::Test {
protected:
    // The sample counts and rates fix the lengths expected below: 2400 at 24000 is 100 ms and 4800
    // at 16000 is 300 ms. The Cantonese pack makes 3 frames of 24000 samples, which at 48000 is
    // 1500 ms.
    void SetUp() override {
        fixture.installRuntimes();
        fixture.installSpeechPack(voice_pack_ids::kokoro, 2400, 24000);
        fixture.installSpeechPack(voice_pack_ids::melo, 4800, 16000);
        fixture.installCantonesePack(3, 24000);
    }
    // The path is static and would otherwise carry over into the next test.
    void TearDown() override { CantoneseRuntime::runtimeLibraryPath.reset(); }
    // Sends one request and returns the answer. The id is raised first, so a test's first answer
    // carries 1. The marker path goes along each time, and it is the existence of the file that
    // cancels.
    nlohmann::json generate(const QString& pack, int speaker, const QString& text, const QString& wave) {
        const QString runtime = fixture.runtimeFolder(pack == voice_pack_ids::canto ? QStringLiteral("canto-fixture")
                                                                                    : QStringLiteral("sherpa-fixture"));
        return loop.handle({++id, "generate", fixture.packFolder(pack).toStdString(), pack.toStdString(), speaker,
                            text.toStdString(), wave.toStdString(), marker().toStdString(), 1.15,
                            runtime.toStdString()});
    }
    QString marker() const { return home.filePath(QStringLiteral("cancel")); }
    QString wave(const char* name) const { return home.filePath(QString::fromLatin1(name)); }
    // Gives an empty list when no log has been written, so a check for absent lines also holds if
    // the synthesizer was never made.
    QStringList log(const QString& pack) const {
        QFile file(fixture.packFolder(pack) + QStringLiteral("/standin.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The prefix goes into the pattern unescaped, so it should be a plain word such as "create".
    static QStringList starting(const QStringList& lines, const char* prefix) {
        return lines.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(prefix)));
    }

    // The order of these members matters: fixture is initialized from home.path(), so home must
    // come first. The loop is destroyed before the folders its models came from.
    QTemporaryDir home;
    VoiceFixtureInstall fixture{home.path()};
    VoiceWorkerLoop loop;
    int id = 0;
};

TEST_F(VoiceWorkerLoopTest, EnglishSpeakersShareASynthesizerPerLexicon) {
    EXPECT_EQ(generate(voice_pack_ids::kokoro, 0, QStringLiteral("Hello."), wave("0.wav")),
              nlohmann::json::array({1, true, 100}))
        << "2400 samples at 24 kHz";
    EXPECT_TRUE(QFileInfo(wave("0.wav")).size() > 44);
    EXPECT_EQ(generate(voice_pack_ids::kokoro, 1, QStringLiteral("Again."), wave("1.wav"))[2], 100);
    EXPECT_EQ(generate(voice_pack_ids::kokoro, 2, QStringLiteral("British."), wave("2.wav"))[2], 100);
    const QStringList lines = log(voice_pack_ids::kokoro);
    // Three requests give two creations, because speakers 0 and 1 both use the US lexicon and
    // speaker 2 needs the British one.
    EXPECT_EQ(starting(lines, "create"),
              (QStringList{QStringLiteral("create kokoro lexicon-us-en.txt threads=2 provider=cpu fsts=0"),
                           QStringLiteral("create kokoro lexicon-gb-en.txt threads=2 provider=cpu fsts=0")}));
    EXPECT_EQ(starting(lines, "generate"),
              (QStringList{QStringLiteral("generate 0 1.15 Hello."), QStringLiteral("generate 1 1.15 Again."),
                           QStringLiteral("generate 2 1.15 British.")}));
}

TEST_F(VoiceWorkerLoopTest, AnExistingCancelMarkerAnswersZeroWithoutRendering) {
    // The marker has to exist before the request is sent. The answer is then a success of 0 ms,
    // not an error.
    writeBytes(marker(), "cancelled");
    EXPECT_EQ(generate(voice_pack_ids::kokoro, 0, QStringLiteral("Hello."), wave("0.wav")),
              nlohmann::json::array({1, true, 0}));
    EXPECT_FALSE(QFileInfo::exists(wave("0.wav")));
    // Looks at rendering alone and leaves open whether a synthesizer was created.
    EXPECT_TRUE(starting(log(voice_pack_ids::kokoro), "generate").isEmpty());
}

TEST_F(VoiceWorkerLoopTest, OneModelFamilyAtATime) {
    EXPECT_EQ(generate(voice_pack_ids::melo, 0, QString::fromUtf8("你好。"), wave("0.wav"))[2], 300);
    EXPECT_EQ(generate(voice_pack_ids::canto, 0, QString::fromUtf8("你好"), wave("1.wav")),
              nlohmann::json::array({2, true, 1500}))
        << "72000 samples at 48 kHz";
    // The 44 header bytes and two bytes for each of the 72000 samples make 144044.
    EXPECT_EQ(QFileInfo(wave("1.wav")).size(), 44 + 2 * 72000);
    EXPECT_EQ(generate(voice_pack_ids::melo, 0, QString::fromUtf8("再见。"), wave("2.wav"))[2], 300);
    EXPECT_EQ(starting(log(voice_pack_ids::melo), "create").size(), 2) << "the Cantonese request released the Mandarin voice";
    // Two were created and one destroyed, since the second Mandarin voice is still loaded when the
    // log is read.
    EXPECT_EQ(starting(log(voice_pack_ids::melo), "destroy").size(), 1);
    EXPECT_TRUE(starting(log(voice_pack_ids::melo), "create").front().endsWith(QStringLiteral("fsts=1")));
}

TEST_F(VoiceWorkerLoopTest, FailuresAreAnsweredAndTheLoopGoesOn) {
    // Installs the pack again with a synthesizer that returns no samples, before the loop has
    // loaded it.
    fixture.installSpeechPack(voice_pack_ids::kokoro, 0, 24000);
    EXPECT_EQ(generate(voice_pack_ids::kokoro, 0, QStringLiteral("Nothing."), wave("0.wav")),
              nlohmann::json::array({1, false, "Bad state: Empty audio"}));
    QFile::remove(fixture.packFolder(voice_pack_ids::canto) + QStringLiteral("/word.bin"));
    const nlohmann::json missing = generate(voice_pack_ids::canto, 0, QString::fromUtf8("你好"), wave("1.wav"));
    EXPECT_EQ(missing[1], false);
    // Looks for the file name within the message, so the rest of the wording may change.
    EXPECT_NE(missing[2].get<std::string>().find("word.bin"), std::string::npos);
    // Puts the removed dictionary back, so the same loop can now load the model.
    fixture.installCantonesePack(3, 24000);
    EXPECT_EQ(generate(voice_pack_ids::canto, 0, QString::fromUtf8("你好"), wave("1.wav"))[2], 1500)
        << "a model that failed to load is tried again";
    // A close request is just an id and the command, and its answer has null where the length
    // would be.
    EXPECT_EQ(loop.handle({9, "close"}), nlohmann::json::array({9, true, nullptr}));
    EXPECT_TRUE(loop.closed());
}

}  // namespace
}  // namespace verdane::test
