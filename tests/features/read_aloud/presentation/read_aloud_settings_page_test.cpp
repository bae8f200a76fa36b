#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_switch.h"
#include "features/read_aloud/domain/downloaded_speech_chunks.h"
#include "features/read_aloud/presentation/pages/read_aloud_settings_page.h"
#include "tests/features/read_aloud/presentation/read_aloud_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace verdane::test {
namespace {

class ReadAloudSettingsPageTest : public ReadAloudFixture {
protected:
    void showPage() {
        show(QStringLiteral("/plugins"));
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-plugin-entry")) != nullptr; }));
        pushSettingsPageForTest(new ReadAloudSettingsPage(*container));
        ASSERT_TRUE(find<ReadAloudSettingsPage>(QStringLiteral("read-aloud-settings-page")));
    }
    bool enabled(const char* key) {
        QWidget* widget = find(QString::fromLatin1(key));
        return widget && widget->isEnabled();
    }
    AppSwitch* toggle(const char* key) { return find<AppSwitch>(QString::fromLatin1(key)); }
};

TEST_F(ReadAloudSettingsPageTest, OffShowsNoSpeedAndReadsNoVoices) {
    openReadAloud();
    showPage();
    EXPECT_FALSE(toggle("read-aloud-plugin-switch")->isChecked());
    EXPECT_FALSE(find(QStringLiteral("read-aloud-speed")));
    EXPECT_FALSE(find(QStringLiteral("read-aloud-unavailable")));
    EXPECT_FALSE(enabled("read-aloud-select-voice"));
    EXPECT_FALSE(enabled("read-aloud-rescan"));
    EXPECT_FALSE(enabled("read-aloud-voice-mandarin"));
    EXPECT_FALSE(toggle("read-aloud-offline-switch")->isEnabled());
    EXPECT_FALSE(container->exists(readAloudVoicesProvider)) << "the voice list is not read while off";
}

TEST_F(ReadAloudSettingsPageTest, OnTheVoicesOfTheLanguageAreOfferedAndTheChoiceSaved) {
    openReadAloud();
    showPage();
    click(QStringLiteral("read-aloud-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-voice-english"); }));
    click(QStringLiteral("read-aloud-voice-english"));
    ASSERT_TRUE(spinUntil([&] { return preferences().voice == ReadAloudVoice::english && enabled("read-aloud-select-voice"); }));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("read-aloud-select-voice"))->text(), "English (America)")
        << "English prefers the en-us voice";
    EXPECT_EQ(find<QLabel>(QStringLiteral("read-aloud-speed-line"))->text(),
              text("speed") + QString::fromUtf8(" · 1.00×"));

    click(QStringLiteral("read-aloud-select-voice"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-voice-chooser")) != nullptr; }));
    QStringList offered;
    QPushButton* online = nullptr;
    // The dialog's window is a top-level window and a child of the app's window too.
    QSet<QPushButton*> options;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* option : top->findChildren<QPushButton*>(QStringLiteral("read-aloud-voice-option"))) {
            if (options.contains(option)) {
                continue;
            }
            options.insert(option);
            offered << option->text();
            if (option->property("voiceKey").toString() == QLatin1String("system:net/en")) {
                online = option;
            }
        }
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("English (America)\nen-us · ") + text("systemVoice"),
                                    QStringLiteral("English Online\nen-gb · ") + text("networkVoice")}));
    ASSERT_TRUE(online);
    QTest::mouseClick(online, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return preferences().selectedVoiceId == QStringLiteral("system:net/en"); }));
    ASSERT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-select-voice"))->text() == "English Online"; }));
    EXPECT_EQ(await(storage->real().get<QString>(QString::fromLatin1(readAloudPreferencesKey))),
              R"({"automatic":false,"offlineEnabled":false,"voice":"english","speed":1.0,"selectedVoiceId":"system:net/en"})");
}

TEST_F(ReadAloudSettingsPageTest, PreviewSpeaksAndStopsAndTheSpeedIsSaved) {
    openReadAloud();
    enableReadAloud();
    showPage();
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-preview"); }));
    find<QSlider>(QStringLiteral("read-aloud-speed"))->setValue(3);
    ASSERT_TRUE(spinUntil([&] { return preferences().speed == 1.5 && !preferences().saving; }));
    click(QStringLiteral("read-aloud-preview"));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    EXPECT_EQ(client->spoken.last(), text("sample"));
    EXPECT_DOUBLE_EQ(client->rates.last(), 0.75);
    ASSERT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-preview"))->text() == text("stop"); }));
    click(QStringLiteral("read-aloud-preview"));
    ASSERT_TRUE(spinUntil([&] { return !client->speaking(); }));
    EXPECT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-preview"))->text() == text("preview"); }));
}

TEST_F(ReadAloudSettingsPageTest, OfflineSpeechAsksFirstAndShowsThePackCards) {
    openReadAloud();
    enableReadAloud();
    showPage();
    click(QStringLiteral("read-aloud-offline-switch"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-offline-dialog")) != nullptr; }));
    click(QStringLiteral("read-aloud-offline-cancel"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-offline-dialog")) == nullptr; }));
    EXPECT_FALSE(preferences().offlineEnabled);
    EXPECT_FALSE(find(QStringLiteral("voice-pack-melo-zh-en-v1")));

    click(QStringLiteral("read-aloud-offline-switch"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-offline-confirm")) != nullptr; }));
    click(QStringLiteral("read-aloud-offline-confirm"));
    ASSERT_TRUE(spinUntil([&] { return preferences().offlineEnabled; }));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("voice-pack-kokoro-en-v1.1-int8")) != nullptr; }));
    EXPECT_TRUE(find(QStringLiteral("voice-pack-canto-nano-v1")));

    // A download in progress: its card shows the percent, the others cannot start one.
    auto store = container->read(voicePackStoreProvider);
    store->setState({.busy = true, .activePackId = QStringLiteral("canto-nano-v1"), .progress = 0.156});
    settle();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("voice-pack-status")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("voice-pack-status"))->text(), text("downloading") + QStringLiteral(" 16%"));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* download : top->findChildren<QPushButton*>(QStringLiteral("voice-pack-download"))) {
            EXPECT_FALSE(download->isEnabled());
        }
    }
    store->setState({});
    settle();
    // An unpinned pack on this build: the download fails and says so.
    click(QStringLiteral("voice-pack-download"));
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars().last(), text("downloadFailed"));
}

TEST_F(ReadAloudSettingsPageTest, RemovingAPackClearsOnlyItsOwnSelectedVoice) {
    ReadAloudPreferences start;
    start.offlineEnabled = true;
    start.selectedVoiceId = QStringLiteral("canto:v1:0");
    openReadAloud({initialReadAloudPreferencesProvider.overrideWithValue(std::make_shared<ReadAloudPreferences>(start))});
    enableReadAloud();
    showPage();
    auto* page = find<ReadAloudSettingsPage>(QStringLiteral("read-aloud-settings-page"));
    await(page->removePack(QStringLiteral("melo-zh-en-v1")));
    EXPECT_EQ(preferences().selectedVoiceId, QStringLiteral("canto:v1:0"));
    await(page->removePack(QStringLiteral("canto-nano-v1")));
    EXPECT_FALSE(preferences().selectedVoiceId);
}

TEST_F(ReadAloudSettingsPageTest, TheCantoneseChipReadsWithTheInstalledCantonesePack) {
    voices.installRuntimes();
    voices.installCantonesePack();
    ReadAloudPreferences start;
    start.offlineEnabled = true;
    start.selectedVoiceId = QStringLiteral("system:sit/cmn");
    openReadAloud({initialReadAloudPreferencesProvider.overrideWithValue(std::make_shared<ReadAloudPreferences>(start))});
    enableReadAloud();
    showPage();
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-voice-cantonese"); }));
    click(QStringLiteral("read-aloud-voice-cantonese"));
    ASSERT_TRUE(spinUntil([&] { return preferences().voice == ReadAloudVoice::cantonese && !preferences().saving; }));
    EXPECT_FALSE(preferences().selectedVoiceId) << "choosing a language clears the chosen voice";
    // No system voice speaks Cantonese here: the downloaded voice is offered, not taken unasked.
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-select-voice"); }));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("read-aloud-select-voice"))->text(), text("chooseVoice"));
    click(QStringLiteral("read-aloud-select-voice"));
    QPushButton* cantonese = nullptr;
    QStringList offered;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* option : top->findChildren<QPushButton*>(QStringLiteral("read-aloud-voice-option"))) {
                offered << option->property("voiceKey").toString();
                cantonese = option->property("voiceKey").toString() == QLatin1String("canto:v1:0") ? option : cantonese;
            }
        }
        return cantonese != nullptr;
    }));
    EXPECT_FALSE(offered.contains(QStringLiteral("system:sit/cmn"))) << "only voices of the language are offered";
    QTest::mouseClick(cantonese, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return preferences().selectedVoiceId == QStringLiteral("canto:v1:0"); }));
    ASSERT_TRUE(spinUntil([&] {
        return find<QPushButton>(QStringLiteral("read-aloud-select-voice"))->text() == "Canto-TTS Nano";
    }));

    // The preview renders in the voice worker through the Cantonese pipeline and plays its files.
    click(QStringLiteral("read-aloud-preview"));
    const qsizetype pieces = downloadedSpeechChunks(text("sampleCantonese"), true).size();
    for (qsizetype i = 0; i < pieces; ++i) {
        ASSERT_TRUE(spinUntil([&] { return player->played.size() == i + 1; }, 20000)) << "piece " << i;
        player->finish();
    }
    EXPECT_TRUE(client->spoken.isEmpty()) << "no system voice spoke";
    EXPECT_EQ(player->playedBytes.front(), 44 + 2 * 48000) << "3 frames of 16000 samples at 48 kHz";
    EXPECT_EQ(player->rates.front(), 1.0);
    EXPECT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-preview"))->text() == text("preview"); }));
}

TEST(ReadAloudSettingsPageRulesTest, PercentAndSampleKeys) {
    EXPECT_EQ(ReadAloudSettingsPage::percentText(0.156), "16%");
    EXPECT_EQ(ReadAloudSettingsPage::percentText(0.154), "15%");
    EXPECT_EQ(ReadAloudSettingsPage::sampleKey(ReadAloudVoiceInfo{.locale = QStringLiteral("en-GB")}), "sampleEnglish");
    EXPECT_EQ(ReadAloudSettingsPage::sampleKey(ReadAloudVoiceInfo{.locale = QStringLiteral("zh-HK")}), "sampleCantonese");
    EXPECT_EQ(ReadAloudSettingsPage::sampleKey(ReadAloudVoiceInfo{.locale = QStringLiteral("yue")}), "sampleCantonese");
    EXPECT_EQ(ReadAloudSettingsPage::sampleKey(std::nullopt), "sample");
}

}  // namespace
}  // namespace verdane::test
