/*
 * Drives the read-aloud controller through a real engine down to a scripted speech client, and the
 * preferences controller through a save function the test holds back. A reading starts as a task,
 * waits until the client speaks, and goes on when the test ends the utterance, so each step
 * happens at a known point. The owner's address decides whether a toggle stops the current reading
 * or replaces it. The preferences part checks that one save runs at a time and that a failed one
 * leaves the state as it was.
 */
#include "features/read_aloud/application/read_aloud_controller.h"
#include "features/read_aloud/application/read_aloud_preferences_controller.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"
#include "tests/features/read_aloud/scripted_speech_client.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

const AppLocale chinese{QStringLiteral("zh"), {}, QStringLiteral("CN")};

class ReadAloudControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Filled before a test asks for speech. There is a Mandarin and an English voice but no
        // Cantonese one, which the failure test relies on.
        client->voiceList = QVariantList{
            ScriptedSpeechClient::entry(QStringLiteral("cmn"), QStringLiteral("Chinese"), QStringLiteral("sit/cmn")),
            ScriptedSpeechClient::entry(QStringLiteral("en-us"), QStringLiteral("English"), QStringLiteral("gmw/en-US"))};
    }
    QCoro::Task<std::optional<ReadAloudFailure>> read(ReadAloudOwner owner, QString text,
                                                      ReadAloudPreferences preferences = {}) {
        // This is a toggle, not a plain start: called with the owner that is already reading, it
        // stops that reading and the text goes unused.
        return controller.toggle(chinese, owner, preferences, std::move(text));
    }

    // The order of these members matters: the engine reaches the client through this fixture and
    // the controller uses the engine, so they are built in this order and destroyed in reverse.
    std::shared_ptr<ScriptedSpeechClient> client = std::make_shared<ScriptedSpeechClient>();
    std::shared_ptr<SelectableReadAloudEngine> engine = std::make_shared<SelectableReadAloudEngine>(
        std::make_shared<SystemReadAloudEngine>([this] { return client; }, std::make_shared<ManualTimers>()), nullptr,
        [] { return false; }, DownloadedVoiceEngineFactory());
    ReadAloudController controller{engine, [] { return chinese; }};
    // Owners are told apart by address, so the equal values do not matter; these are two distinct
    // objects that live as long as the controller.
    const int first = 0, second = 0;
};

TEST_F(ReadAloudControllerTest, ReadsEveryChunkWithTheResolvedVoiceThenEnds) {
    // The full stop is character 301, inside the last 200 of the first 400, so the first chunk
    // ends there. The second is the 150 characters without their asterisks.
    QString text = QString(300, QChar(0x4E00)) + QString::fromUtf8("。") + QStringLiteral("**") +
                   QString(150, QChar(0x4E01)) + QStringLiteral("**");
    auto reading = startTask(read(&first, text));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    EXPECT_EQ(controller.activeOwner(), &first);
    EXPECT_EQ(client->lastVoice, "sit/cmn");
    client->endUtterance();
    ASSERT_TRUE(spinUntil([&] { return client->spoken.size() == 2; }));
    EXPECT_EQ(client->spoken[1], QString(150, QChar(0x4E01)));
    client->endUtterance();
    finish(reading);
    EXPECT_EQ(reading.take(), std::nullopt);
    EXPECT_EQ(controller.activeOwner(), nullptr);
}

TEST_F(ReadAloudControllerTest, TheSameOwnerStopsAnotherOwnerTakesOver) {
    auto firstReading = startTask(read(&first, QStringLiteral("one")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    auto secondReading = startTask(read(&second, QStringLiteral("two")));
    // Speaking alone would not do, since the first utterance also satisfies it; two spoken texts
    // show that the second reading has really begun.
    ASSERT_TRUE(spinUntil([&] { return client->spoken.size() == 2 && client->speaking(); }));
    finish(firstReading);
    EXPECT_EQ(firstReading.take(), std::nullopt) << "the replaced reading reports nothing";
    EXPECT_EQ(controller.activeOwner(), &second);

    await(controller.stop(&first));
    EXPECT_EQ(controller.activeOwner(), &second) << "another owner's stop does nothing";
    EXPECT_EQ(await(read(&second, QStringLiteral("ignored"))), std::nullopt);
    finish(secondReading);
    EXPECT_EQ(controller.activeOwner(), nullptr);
    EXPECT_EQ(client->spoken.size(), 2) << "toggling the reading owner stops it";
}

TEST_F(ReadAloudControllerTest, EmptyTextLeavesTheRunningReadingAlone) {
    auto reading = startTask(read(&first, QStringLiteral("one")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    // Invisible characters, rules, an image without a description and a line break leave nothing
    // to say. The controller must find that out before it takes over from the first owner.
    EXPECT_EQ(await(read(&second, QString::fromUtf8(" \u200B\n\n---\n\n![](x.png) <br> "))), std::nullopt);
    EXPECT_EQ(controller.activeOwner(), &first);
    client->endUtterance();
    finish(reading);
}

TEST_F(ReadAloudControllerTest, FailuresAreReportedByKind) {
    ReadAloudPreferences english;
    // The voice list from SetUp has no match for this choice, so the reading fails before the
    // client is asked to speak.
    english.voice = ReadAloudVoice::cantonese;
    EXPECT_EQ(await(read(&first, QStringLiteral("x"), english)), ReadAloudFailure::voiceUnavailable)
        << "no voice for the language";
    client->acceptVoice = 0;
    EXPECT_EQ(await(read(&first, QStringLiteral("x"))), ReadAloudFailure::voiceUnavailable) << "voice refused";
    client->acceptVoice = 1;
    auto reading = startTask(read(&first, QStringLiteral("x")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    // Ends the utterance as unsuccessful. The reading had already started, so this is a playback
    // failure and not a missing voice.
    client->endUtterance(0);
    finish(reading);
    EXPECT_EQ(reading.take(), ReadAloudFailure::playbackFailed);
    EXPECT_EQ(controller.activeOwner(), nullptr);
}

TEST_F(ReadAloudControllerTest, LeavingTheForegroundStopsAndKeysAreClaimedOnce) {
    auto reading = startTask(read(&first, QStringLiteral("one")));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    controller.didChangeAppLifecycleState(Qt::ApplicationInactive);
    finish(reading);
    EXPECT_EQ(controller.activeOwner(), nullptr);
    EXPECT_FALSE(client->speaking());
    // A key can be claimed once; the second claim is refused, which keeps an automatic reading
    // from starting twice for the same item.
    EXPECT_TRUE(controller.claimAutomatic(QStringLiteral("coffee:1")));
    EXPECT_FALSE(controller.claimAutomatic(QStringLiteral("coffee:1")));
}

// A save that waits for the test's gate and then fails when asked to.
QCoro::Task<> gatedSave(std::shared_ptr<verdane::detail::Completion<void>> gate, bool fail) {
    // The gate is taken by value, so the coroutine's own copy keeps it alive while it is suspended
    // here.
    auto waiting = gate->wait();
    co_await waiting;
    if (fail) {
        throw std::runtime_error("disk full");
    }
}

TEST(ReadAloudPreferencesControllerTest, SavesOneChangeAtATimeAndRestoresOnFailure) {
    // Once settled, the gate stays open, so the later saves in this test pass it without waiting.
    auto gate = std::make_shared<verdane::detail::Completion<void>>();
    std::vector<ReadAloudPreferences> saved;
    bool failSaves = false;
    ReadAloudPreferences start;
    start.offlineEnabled = true;
    start.selectedVoiceId = QStringLiteral("canto:v1:0");
    ReadAloudPreferencesController controller(start, [&](ReadAloudPreferences next) {
        saved.push_back(next);
        return gatedSave(gate, failSaves);
    });
    // Started but not awaited, because the save stays at the gate; this is the time in which a
    // second update has to be refused.
    auto turningOff = startTask(controller.update({.offlineEnabled = false}));
    EXPECT_TRUE(controller.state().saving);
    EXPECT_FALSE(await(controller.update({.speed = 1.5}))) << "refused while saving";
    gate->settle(std::monostate{}, nullptr);
    finish(turningOff);
    EXPECT_TRUE(turningOff.take());
    EXPECT_FALSE(controller.state().selectedVoiceId.has_value()) << "a downloaded voice is forgotten";
    EXPECT_FALSE(controller.state().saving);

    // The "system:" voice does not depend on offline voices, so the same change that cleared the
    // "canto:" voice above must leave it selected.
    await(controller.update({.selectedVoiceId = QStringLiteral("system:sit/cmn")}));
    EXPECT_EQ(saved.back().selectedVoiceId, QStringLiteral("system:sit/cmn"));
    await(controller.update({.offlineEnabled = false}));
    EXPECT_EQ(controller.state().selectedVoiceId, QStringLiteral("system:sit/cmn")) << "a system voice is kept";

    failSaves = true;
    // The comparison covers the whole state, so a failed save may leave neither the new value nor
    // a raised saving flag behind.
    const ReadAloudPreferences before = controller.state();
    EXPECT_FALSE(await(controller.update({.automatic = true})));
    EXPECT_EQ(controller.state(), before);
}

}  // namespace
}  // namespace verdane::test
