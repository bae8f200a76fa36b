/*
 * Tests reading aloud through the platform's voices, at three levels. The system engine runs over
 * a scripted client and hand-moved timers, so refusals, errors and time limits happen exactly when
 * a test wants them. The selectable engine is checked for what it demands before it speaks. Last,
 * the espeak client runs on a real espeak thread with an output that only collects samples,
 * including what happens to calls made before and after that thread is stopped.
 */
#include "features/read_aloud/domain/speech_error.h"
#include "features/read_aloud/infrastructure/espeak_speech_client.h"
#include "features/read_aloud/infrastructure/espeak_thread.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"
#include "tests/features/read_aloud/scripted_speech_client.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace verdane::test {
namespace {

class SystemEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Four kinds of entry: installed, listed but not installed, one that needs the network,
        // and one of the wrong type. Just the first and third may come out as voices.
        client->voiceList = QVariantList{
            ScriptedSpeechClient::entry(QStringLiteral("cmn"), QStringLiteral("Chinese"), QStringLiteral("sit/cmn")),
            ScriptedSpeechClient::entry(QStringLiteral("en-us"), QStringLiteral("MBROLA"), QStringLiteral("mb/us1"),
                                        speechVoiceNotInstalled),
            ScriptedSpeechClient::entry(QStringLiteral("en-gb"), QStringLiteral("Online"), QStringLiteral("net"),
                                        QStringLiteral("x\tremote"), QStringLiteral("1")),
            QStringLiteral("not a map"),
        };
    }
    std::shared_ptr<ScriptedSpeechClient> client = std::make_shared<ScriptedSpeechClient>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    // Declared last because it takes the timers and its factory reads the client from the fixture;
    // it is also destroyed before them.
    SystemReadAloudEngine engine{[this] { return client; }, timers};
};

TEST_F(SystemEngineTest, ListsInstalledVoicesWithTheirNetworkFlag) {
    const ReadAloudVoiceList voices = await(engine.voices());
    ASSERT_EQ(voices.size(), 2);
    EXPECT_EQ(voices[0].key(), "system:sit/cmn");
    EXPECT_FALSE(voices[0].networkRequired);
    EXPECT_TRUE(voices[1].networkRequired);
    // An answer that is not a list counts as no voices and does not raise an error.
    client->voiceList = QStringLiteral("no list");
    EXPECT_TRUE(await(engine.voices()).isEmpty());
}

TEST_F(SystemEngineTest, SelectingSetsTheVoiceThenHalfTheSpeedAsRate) {
    // The client's rate is half the speed, so 1.75 becomes 0.875 and normal speed 0.5. The rate is
    // sent when a voice is selected, so the speed is set first.
    for (const auto& [speed, rate] : std::vector<std::pair<double, double>>{{1.75, 0.875}, {0.75, 0.375}, {1.0, 0.5}}) {
        engine.setSpeed(speed);
        await(engine.selectVoice(await(engine.voices())[0]));
        EXPECT_DOUBLE_EQ(client->rates.last(), rate);
    }
    // The client reports a refused voice by its result, not by an exception; the engine has to
    // turn that 0 into a SpeechError.
    client->acceptVoice = 0;
    try {
        await(engine.selectVoice(await(engine.voices())[0]));
        FAIL() << "a refused voice fails";
    } catch (const SpeechError& error) {
        EXPECT_EQ(error.code(), speech_error_codes::voiceUnavailable);
    }
}

TEST_F(SystemEngineTest, StopDuringAnUtteranceEndsSpeakNormallyAndStopsThePlatformOnce) {
    auto speaking = startTask(engine.speak(QStringLiteral("hello")));
    // The stop must meet a running utterance, so the test waits until the client has received it.
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    await(engine.stop());
    finish(speaking);
    EXPECT_FALSE(speaking.error());
    EXPECT_EQ(client->stops, 1);
    await(engine.stop());
    // The count staying at 1 shows that an idle engine does not pass a stop on to the platform.
    EXPECT_EQ(client->stops, 1) << "nothing to stop the second time";
}

TEST_F(SystemEngineTest, FailuresAndTimeLimitsOfAnUtterance) {
    {
        auto speaking = startTask(engine.speak(QStringLiteral("a")));
        ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
        // The utterance ends by itself but with a failing result, unlike the next block, where the
        // client reports an error.
        client->endUtterance(0);
        finish(speaking);
        EXPECT_TRUE(isSpeechError(speaking.error(), speech_error_codes::speechFailed)) << "a result of 0";
    }
    {
        auto speaking = startTask(engine.speak(QStringLiteral("b")));
        ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
        client->reportError(QStringLiteral("device gone"));
        finish(speaking);
        EXPECT_TRUE(isSpeechError(speaking.error(), speech_error_codes::speechFailed)) << "an error notice";
    }
    // From here the client accepts an utterance without reporting its start, which leaves the
    // shorter start limit in force.
    client->startsUtterances = false;
    // The earlier failures may have stopped the client as well, so only the difference is checked.
    const int stopsBefore = client->stops;
    auto speaking = startTask(engine.speak(QStringLiteral("c")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    timers->advance(14999ms);
    // Gives queued work a chance to run, so a limit that fired one millisecond early would be seen
    // here.
    runPendingEvents();
    EXPECT_FALSE(speaking.done());
    timers->advance(1ms);
    finish(speaking);
    EXPECT_TRUE(isSpeechError(speaking.error(), speech_error_codes::timedOut)) << "never started within 15 s";
    EXPECT_EQ(client->stops, stopsBefore + 1) << "the platform is told to stop";
}

TEST_F(SystemEngineTest, AnUtteranceThatStartedMayTakeThreeMinutes) {
    auto speaking = startTask(engine.speak(QStringLiteral("long")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    // Well past the 15 seconds allowed for starting, so that limit no longer applies once speech
    // has begun. The remaining second completes 180.
    timers->advance(179s);
    runPendingEvents();
    EXPECT_FALSE(speaking.done());
    timers->advance(1s);
    finish(speaking);
    EXPECT_TRUE(isSpeechError(speaking.error(), speech_error_codes::timedOut));
}

// The reading page went, and its engine with it, while the engine was still
// making its speech client: the speak ends quietly and the gone engine keeps
// nothing of the client it made.
TEST_F(SystemEngineTest, AnEngineThatGoesWhileItsClientIsMadeKeepsNothingOfIt) {
    client->holdsCreation = true;
    // Held by pointer so the test can destroy it in the middle of a call, which the fixture's own
    // engine does not allow. The factory captures the fixture and adds no reference to the client.
    auto going = std::make_unique<SystemReadAloudEngine>([this] { return client; }, timers);
    auto speaking = startTask(going->speak(QStringLiteral("hello")));
    ASSERT_TRUE(spinUntil([&] { return client->creating(); }));
    // The order matters: the engine must be gone before the client is released, so the waiting
    // speak resumes without its engine.
    going.reset();
    client->releaseCreation();
    finish(speaking);
    EXPECT_FALSE(speaking.error());
    EXPECT_TRUE(client->spoken.isEmpty());
    // The one remaining owner is the fixture. A higher count would mean that the finished speak or
    // the destroyed engine still held the client.
    EXPECT_EQ(client.use_count(), 1) << "no copy of the client is left behind";
}

TEST(SelectableEngineTest, SpeakingNeedsASelectedVoice) {
    auto client = std::make_shared<ScriptedSpeechClient>();
    client->voiceList = QVariantList{
        ScriptedSpeechClient::entry(QStringLiteral("cmn"), QStringLiteral("Chinese"), QStringLiteral("sit/cmn"))};
    auto system = std::make_shared<SystemReadAloudEngine>([client] { return client; }, std::make_shared<ManualTimers>());
    bool allowed = false;
    // No downloaded engine is given, and the permission callback reads the flag, which stays false
    // throughout this test.
    SelectableReadAloudEngine engine(system, nullptr, [&] { return allowed; }, {});
    try {
        // A usable system voice exists, but the engine must not choose it without being asked.
        await(engine.speak(QStringLiteral("x")));
        FAIL();
    } catch (const SpeechError& error) {
        EXPECT_EQ(error.code(), speech_error_codes::voiceUnavailable);
    }
    try {
        await(engine.selectVoice(downloaded_voices::mandarin()));
        FAIL() << "downloaded voices are not allowed";
    } catch (const SpeechError& error) {
        EXPECT_EQ(error.code(), speech_error_codes::voiceUnavailable);
    }
    // The two refusals above must not keep the engine from listing, selecting and speaking with a
    // system voice.
    const ReadAloudVoiceList voices = await(engine.voices());
    ASSERT_EQ(voices.size(), 1);
    await(engine.selectVoice(voices[0]));
    auto speaking = startTask(engine.speak(QStringLiteral("x")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    client->endUtterance();
    finish(speaking);
    EXPECT_FALSE(speaking.error());
}

// Keeps the samples instead of playing them.
class CaptureOutput : public SpeechAudioOutput {
public:
    QList<SpeechPcm> played;
    // Reports start and end before returning, in that order, so speech completes without an audio
    // device or real playing time.
    void play(SpeechPcm pcm, std::function<void()> started, std::function<void(QString)> ended) override {
        played << pcm;
        started();
        ended({});
    }
    // Nothing can be left running, since play has already reported its end when it returns.
    void stop() override {}
};

TEST(EspeakSpeechClientTest, ListsTheChineseAndEnglishVoicesAndRendersSpeech) {
    auto output = std::make_shared<CaptureOutput>();
    auto client = makeEspeakSpeechClient(std::make_shared<EspeakThread>(), output);
    await(client->awaitSpeakCompletion(true));
    const QVariantList voices = await(client->voices()).toList();
    QStringList locales;
    for (const QVariant& voice : voices) {
        locales << voice.toMap().value(QStringLiteral("locale")).toString();
    }
    EXPECT_TRUE(locales.contains(QStringLiteral("cmn")));
    EXPECT_TRUE(locales.contains(QStringLiteral("yue")));
    EXPECT_TRUE(locales.contains(QStringLiteral("en-us")));
    for (const QVariant& voice : voices) {
        const QVariantMap map = voice.toMap();
        // Which MBROLA voices are listed depends on the machine, so the check applies to those
        // that are present and does not demand one.
        if (map.value(QStringLiteral("identifier")).toString().startsWith(QLatin1String("mb/"))) {
            EXPECT_EQ(map.value(QStringLiteral("features")).toString(), speechVoiceNotInstalled);
        }
    }
    EXPECT_EQ(await(client->setVoice(QStringLiteral("Chinese"), QStringLiteral("cmn"), QStringLiteral("sit/cmn"))), 1);
    // An unknown voice is answered with 0 and no exception, the same signal the system engine
    // treats as unavailable.
    EXPECT_EQ(await(client->setVoice(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("no/such-voice"))), 0);
    // The same text is spoken at two rates, so the sample counts can be compared directly.
    await(client->setSpeechRate(0.5));
    EXPECT_EQ(await(client->speak(QString::fromUtf8("你好"))), 1);
    await(client->setSpeechRate(0.875));
    EXPECT_EQ(await(client->speak(QString::fromUtf8("你好"))), 1);
    ASSERT_EQ(output->played.size(), 2);
    EXPECT_GT(output->played[0].samples.size(), 1000);
    EXPECT_LT(output->played[1].samples.size(), output->played[0].samples.size()) << "faster speech, fewer samples";
    // Both values fit 350 words a minute times the rate: 0.5 gives 175, and 0.875 gives 306.25,
    // which is cut to 306.
    EXPECT_EQ(espeakWordsPerMinute(0.5), 175);
    EXPECT_EQ(espeakWordsPerMinute(0.875), 306);
}

// The owner stops the thread (the app at its end): the work already asked for
// still settles, and every later call fails at once instead of waiting.
TEST(EspeakSpeechClientTest, AStoppedThreadSettlesWhatItHadAndRefusesTheRest) {
    auto output = std::make_shared<CaptureOutput>();
    auto thread = std::make_shared<EspeakThread>();
    auto client = makeEspeakSpeechClient(thread, output);
    QStringList failures;
    client->setErrorHandler([&](QString message) { failures << message; });
    await(client->awaitSpeakCompletion(true));
    // Started before the stop and not awaited, so it is the work that must still settle with a
    // real list.
    auto listing = startTask(client->voices());
    thread->stop();
    finish(listing);
    ASSERT_FALSE(listing.error());
    EXPECT_FALSE(listing.value()->toList().isEmpty());

    // Speak does not throw here: it answers 0 and sends the reason to the error handler. The other
    // calls below fail with a SpeechError instead.
    EXPECT_EQ(await(client->speak(QString::fromUtf8("你好"))), 0);
    EXPECT_EQ(failures, QStringList{QStringLiteral("espeak-ng has been stopped")});
    EXPECT_TRUE(output->played.isEmpty());
    // Generic because the tasks have different result types. A call that does not fail gives an
    // empty text, which cannot match the expected code.
    const auto codeOf = [](auto task) {
        try {
            await(std::move(task));
        } catch (const SpeechError& error) {
            return error.code();
        }
        return QString();
    };
    EXPECT_EQ(codeOf(client->voices()), speech_error_codes::speechFailed);
    EXPECT_EQ(codeOf(client->setSpeechRate(0.5)), speech_error_codes::speechFailed);
    // Stopping a second time has to be harmless, as the thread is already stopped.
    thread->stop();
}

}  // namespace
}  // namespace verdane::test
