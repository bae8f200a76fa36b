#include "features/read_aloud/domain/speech_error.h"
#include "features/read_aloud/infrastructure/downloaded_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"
#include "features/read_aloud/infrastructure/voice_worker_client.h"
#include "tests/features/read_aloud/test_speech_player.h"
#include "tests/features/read_aloud/voice_fixture_packs.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The engine over the real worker program, the stand-in runtimes, fixture packs and a test player.
class DownloadedReadAloudEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.installRuntimes();
        // The English and Mandarin packs are installed and the Cantonese one is left out, which
        // the last test depends on.
        fixture.installSpeechPack(voice_pack_ids::kokoro, 2400, 24000);
        fixture.installSpeechPack(voice_pack_ids::melo, 2400, 24000);
        store = std::make_shared<VoicePackStore>(fixture.storeOptions());
        // The worker factory counts its calls, so tests can tell a kept worker from a new one. The
        // player factory hands out the fixture's own player, which keeps its records visible after
        // the engine lets go of it.
        engine = std::make_shared<DownloadedReadAloudEngine>(
            store, timers,
            [this] {
                ++workersStarted;
                return std::make_shared<VoiceWorkerClient>();
            },
            [this] { return player; });
    }
    void TearDown() override {
        // The engine uses the store, so its disposal must be complete before the store is
        // disposed.
        await(engine->dispose());
        store->dispose();
    }
    // Reads the log in the English pack's folder, so renderings by other packs do not appear.
    // Before the first rendering there is nothing to read and the list is empty, which lets tests
    // poll it.
    QStringList generated() const {
        QFile file(fixture.packFolder(voice_pack_ids::kokoro) + QStringLiteral("/standin.log"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^generate")));
    }
    // Plays the next `count` pieces to their end as they come.
    void playPieces(int count) {
        const qsizetype before = player->played.size();
        for (int i = 0; i < count; ++i) {
            // Waits for exactly one more piece than before. With 2 played earlier, the first round
            // waits for 3. A piece that started before the previous one was finished would miss
            // the count and time out.
            ASSERT_TRUE(spinUntil([&] { return player->played.size() == before + i + 1; }, 10000)) << "piece " << i;
            player->finish();
        }
    }
    static bool folderGone(const QString& wave) { return !QFileInfo::exists(QFileInfo(wave).absolutePath()); }

    QTemporaryDir home;
    // Takes the path of home, so home has to be declared before it.
    VoiceFixtureInstall fixture{home.path()};
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<TestSpeechPlayer> player = std::make_shared<TestSpeechPlayer>();
    std::shared_ptr<VoicePackStore> store;
    std::shared_ptr<DownloadedReadAloudEngine> engine;
    int workersStarted = 0;
    const ReadAloudVoiceInfo english = downloaded_voices::english().front();
    // Three pieces: a short first one, then pieces of at most 80 code points.
    const QString threePieces = QStringLiteral("Good morning, friend. ") + QStringLiteral("Every seed you plant helps you grow. ").repeated(3);
};

TEST_F(DownloadedReadAloudEngineTest, RendersAheadAndPlaysEveryPieceThenCleansUp) {
    await(engine->selectVoice(english));
    // The reading is started without waiting, because it cannot end until playPieces has finished
    // each piece.
    auto speaking = startTask(engine->speak(threePieces));
    playPieces(3);
    finish(speaking);
    ASSERT_FALSE(speaking.error());
    EXPECT_EQ(player->played.size(), 3);
    EXPECT_TRUE(player->played.front().endsWith(QStringLiteral("/0.wav")));
    EXPECT_TRUE(player->played.front().contains(QStringLiteral("/verdane-speech-")));
    // A plain PCM wave header takes 44 bytes, so a larger file holds samples too.
    EXPECT_GT(player->playedBytes.front(), 44);
    EXPECT_EQ(player->rates, (QList<double>{1.0, 1.0, 1.0})) << "only the Cantonese voice plays faster";
    EXPECT_TRUE(generated().front().startsWith(QStringLiteral("generate 0 1.15 Good morning,"))) << "English at 1.15 × speed";
    EXPECT_TRUE(folderGone(player->played.front()));
    EXPECT_EQ(workersStarted, 1);
}

TEST_F(DownloadedReadAloudEngineTest, AStopReachesTheRenderingAndThePlayback) {
    await(engine->selectVoice(english));
    {
        auto speaking = startTask(engine->speak(QStringLiteral("Wait for it [wait], please.")));
        // The log line proves that the rendering has begun. Stopping earlier would test a reading
        // that had not reached the worker.
        ASSERT_TRUE(spinUntil([&] { return generated().size() == 1; }, 10000));
        await(engine->stop());
        finish(speaking);
        // A stop is a normal end of speak, not an error.
        EXPECT_FALSE(speaking.error());
        EXPECT_TRUE(player->played.isEmpty()) << "a cancelled rendering plays nothing";
    }
    {
        // Piece 3 renders until stopped while piece 2 plays.
        const QString fourPieces = threePieces + QStringLiteral("Then the last words of this text [wait] arrive here.");
        auto speaking = startTask(engine->speak(fourPieces));
        playPieces(2);
        // Two pieces are finished and the third is left playing, so the stop has to end a playback
        // and a rendering together.
        ASSERT_TRUE(spinUntil([&] { return player->played.size() == 3; }, 10000));
        // Noted before the stop, as the folder of this file must be gone afterwards.
        const QString wave = player->played.last();
        await(engine->stop());
        finish(speaking);
        EXPECT_FALSE(speaking.error());
        EXPECT_EQ(player->played.size(), 3);
        EXPECT_FALSE(player->playing);
        EXPECT_TRUE(folderGone(wave));
    }
}

TEST_F(DownloadedReadAloudEngineTest, IdleReleaseAndAKilledWorker) {
    await(engine->selectVoice(english));
    auto speaking = startTask(engine->speak(QStringLiteral("Short.")));
    playPieces(1);
    finish(speaking);
    EXPECT_TRUE(engine->holdsWorker());
    // The worker is kept for 30 seconds after a reading: at 29 it is still there, and one second
    // later worker and player are both released.
    timers->advance(std::chrono::seconds(29));
    EXPECT_TRUE(engine->holdsWorker());
    timers->advance(std::chrono::seconds(1));
    EXPECT_FALSE(engine->holdsWorker());
    EXPECT_FALSE(engine->holdsPlayer());

    // The worker dies while rendering: the reading fails and cleans up; the next one starts a new worker.
    auto dying = startTask(engine->speak(QStringLiteral("Gone [crash] now.")));
    finish(dying);
    ASSERT_TRUE(dying.error());
    EXPECT_TRUE(isSpeechError(dying.error(), speech_error_codes::synthesisFailed));
    // The chosen voice survives the crash, so no new selectVoice is needed.
    auto again = startTask(engine->speak(QStringLiteral("Back.")));
    playPieces(1);
    finish(again);
    EXPECT_FALSE(again.error());
    // One worker for the first reading, one after the idle release and one after the crash.
    EXPECT_EQ(workersStarted, 3);
}

TEST_F(DownloadedReadAloudEngineTest, OnlyInstalledVoicesWithTheirSpeakersAreUsable) {
    ReadAloudVoiceInfo thirdEnglish = english;
    thirdEnglish.identifier = QStringLiteral("kokoro:en-v1.1:3");
    ReadAloudVoiceInfo secondMandarin = downloaded_voices::mandarin();
    secondMandarin.identifier = QStringLiteral("melo:v1:1");
    // The first two belong to installed packs but name a speaker that is not offered; the third is
    // a proper voice whose pack is absent. All must fail with the same code.
    for (const ReadAloudVoiceInfo& voice : {thirdEnglish, secondMandarin, downloaded_voices::cantonese()}) {
        try {
            await(engine->selectVoice(voice));
            ADD_FAILURE() << voice.key().toStdString();
        } catch (const SpeechError& error) {
            EXPECT_EQ(error.code(), speech_error_codes::voiceUnavailable) << voice.key().toStdString();
        }
    }
    // The refused selections must not leave a voice behind that speak could use.
    EXPECT_THROW(await(engine->speak(QStringLiteral("No voice yet."))), SpeechError);
    auto listed = await(engine->voices());
    ReadAloudVoiceList expected = downloaded_voices::english();
    expected << downloaded_voices::mandarin();
    EXPECT_EQ(listed, expected) << "no Cantonese pack here";
    // 4000 divided by 1.6 is 2500, so the expected limit has 15000 ms on top of that.
    EXPECT_EQ(DownloadedReadAloudEngine::playbackLimit(4000, 1.6), std::chrono::milliseconds(17500));
}

}  // namespace
}  // namespace verdane::test
