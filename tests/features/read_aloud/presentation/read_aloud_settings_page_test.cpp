/*
 * Drives the read-aloud settings page through its widgets and checks what reaches the preferences,
 * the scripted speech client and the file player. A fixture test calls openReadAloud(), turns the
 * feature on with enableReadAloud() or a click where it needs it, and then puts the page up over
 * the fixture's container. Widgets are looked up by object name. Saving, voice lookup and dialogs
 * finish through the event loop, so a click is followed by spinUntil() on the state it should
 * bring before anything is compared. One plain test at the end checks the page's static rules with
 * no app behind it.
 */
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
    // Returns void because gtest's ASSERT macros leave the function with a bare return. The plugin
    // list must be up before the push, hence the wait for its entry; the page is then pushed
    // directly instead of by clicking that entry.
    void showPage(QSize size = {720, 900}) {
        show(QStringLiteral("/plugins"), size);
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-plugin-entry")) != nullptr; }));
        pushSettingsPageForTest(new ReadAloudSettingsPage(*container));
        ASSERT_TRUE(find<ReadAloudSettingsPage>(QStringLiteral("read-aloud-settings-page")));
    }
    // A missing widget counts as not enabled, so tests can poll this before the control has been
    // built. The other side of that is that false does not tell a disabled control from an absent
    // one.
    bool enabled(const char* key) {
        QWidget* widget = find(QString::fromLatin1(key));
        return widget && widget->isEnabled();
    }
    AppSwitch* toggle(const char* key) { return find<AppSwitch>(QString::fromLatin1(key)); }
};

// Nothing turns the feature on here, so the page stands in its starting state. The last check asks
// the container and not the page, because a voice list read needlessly would leave no trace on
// screen.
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

// Follows one choice from the switch to storage: turn on, pick the language, open the chooser,
// pick a voice, read back what was saved. Each step waits for the control that the next step
// clicks, as a language chip or the voice button is of no use until it is enabled.
TEST_F(ReadAloudSettingsPageTest, OnTheVoicesOfTheLanguageAreOfferedAndTheChoiceSaved) {
    openReadAloud();
    showPage();
    click(QStringLiteral("read-aloud-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-voice-english"); }));
    click(QStringLiteral("read-aloud-voice-english"));
    ASSERT_TRUE(spinUntil([&] { return preferences().voice == ReadAloudVoice::english && enabled("read-aloud-select-voice"); }));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("read-aloud-select-voice"))->text(), "English (America)")
        << "English prefers the en-us voice";
    // The line joins the table's word and the speed with two decimals, so the default speed of 1.0
    // reads 1.00×.
    EXPECT_EQ(find<QLabel>(QStringLiteral("read-aloud-speed-line"))->text(),
              text("speed") + QString::fromUtf8(" · 1.00×"));

    click(QStringLiteral("read-aloud-select-voice"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-voice-chooser")) != nullptr; }));
    QStringList offered;
    QPushButton* online = nullptr;
    // The dialog's window is a top-level window and a child of the app's window too.
    QSet<QPushButton*> options;
    // Looking below every top-level window meets the dialog's buttons twice, once under the app's
    // window and once under the dialog itself. Without the set the two voices would give four
    // entries and the exact comparison below would fail.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* option : top->findChildren<QPushButton*>(QStringLiteral("read-aloud-voice-option"))) {
            if (options.contains(option)) {
                continue;
            }
            options.insert(option);
            offered << option->text();
            // The key holds the voice's id, the same string that is later expected in
            // selectedVoiceId. Matching on it keeps the pick independent of the button's
            // translated text.
            if (option->property("voiceKey").toString() == QLatin1String("system:net/en")) {
                online = option;
            }
        }
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("English (America)\nen-us · ") + text("systemVoice"),
                                    QStringLiteral("English Online\nen-gb · ") + text("networkVoice")}));
    // Stops the test here if no option had the key, since the click below needs a real widget.
    ASSERT_TRUE(online);
    QTest::mouseClick(online, Qt::LeftButton);
    // The preference and the button's label are awaited separately: the page shows the new name
    // only after it has reacted to the changed preference.
    ASSERT_TRUE(spinUntil([&] { return preferences().selectedVoiceId == QStringLiteral("system:net/en"); }));
    ASSERT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-select-voice"))->text() == "English Online"; }));
    // The stored string is compared whole, so the order of the keys and the form of the numbers
    // (1.0, not 1) are part of what is checked. Changing how preferences are written breaks this
    // line even if they still read back correctly.
    EXPECT_EQ(await(storage->real().get<QString>(QString::fromLatin1(readAloudPreferencesKey))),
              R"({"automatic":false,"offlineEnabled":false,"voice":"english","speed":1.0,"selectedVoiceId":"system:net/en"})");
}

// Every voice row of the chooser is shown whole: no box between it and the
// window cuts it, so no row is left half in view.
TEST_F(ReadAloudSettingsPageTest, TheVoiceChooserShowsEveryRowWhole) {
    openReadAloud();
    showPage({1280, 800});
    click(QStringLiteral("read-aloud-plugin-switch"));
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-voice-english"); }));
    click(QStringLiteral("read-aloud-voice-english"));
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-select-voice"); }));
    click(QStringLiteral("read-aloud-select-voice"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-voice-chooser")) != nullptr; }));
    // Positions are measured below, so pending layout work has to be done first; a row measured
    // too early could still have its initial geometry.
    settle();
    QWidget* chooser = find(QStringLiteral("read-aloud-voice-chooser"));
    // Searching below the chooser alone meets each row once, so no set is needed here as it was in
    // the test above.
    const QList<QPushButton*> rows = chooser->findChildren<QPushButton*>(QStringLiteral("read-aloud-voice-option"));
    ASSERT_EQ(rows.size(), 2);
    for (QPushButton* row : rows) {
        ASSERT_TRUE(row->isVisible());
        // Climbs from the row's parent to just below the window. A scroll area's viewport is one
        // of the boxes on such a path, and it is smaller than its content when rows have to be
        // scrolled. Each box is an ancestor of the row, which mapTo() requires.
        for (QWidget* box = row->parentWidget(); box && box != chooser->window(); box = box->parentWidget()) {
            // The row's rectangle in the box's own coordinates, where the box starts at 0,0. For
            // example, a row 60 high at y 350 covers 350..409; a box 400 high covers 0..399, so
            // contains() is false and the row counts as cut.
            const QRect shown = QRect(row->mapTo(box, QPoint(0, 0)), row->size());
            EXPECT_TRUE(box->rect().contains(shown))
                << row->text().toStdString() << " is cut by " << box->metaObject()->className() << " "
                << box->objectName().toStdString() << ": row " << shown.y() << ".." << shown.bottom() << " in "
                << box->height();
        }
    }
}

// The scripted client holds an utterance open until it is ended, so the preview cannot finish by
// itself between the two clicks. The second click therefore has to reach the client's stop() for
// speaking() to turn false.
TEST_F(ReadAloudSettingsPageTest, PreviewSpeaksAndStopsAndTheSpeedIsSaved) {
    openReadAloud();
    enableReadAloud();
    showPage();
    ASSERT_TRUE(spinUntil([&] { return enabled("read-aloud-preview"); }));
    // Slider position 3 is speed 1.5. The speed is set before the preview starts, and the wait
    // includes the end of the save, so the preview speaks with the new value.
    find<QSlider>(QStringLiteral("read-aloud-speed"))->setValue(3);
    ASSERT_TRUE(spinUntil([&] { return preferences().speed == 1.5 && !preferences().saving; }));
    click(QStringLiteral("read-aloud-preview"));
    ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
    EXPECT_EQ(client->spoken.last(), text("sample"));
    // The system voice gets half the chosen speed here: 1.5 in the preferences arrives as 0.75 at
    // the client.
    EXPECT_DOUBLE_EQ(client->rates.last(), 0.75);
    // The same button starts and stops the preview; its text is the sign that the page has noticed
    // the speech, and so that the next click will stop it and not start another.
    ASSERT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-preview"))->text() == text("stop"); }));
    click(QStringLiteral("read-aloud-preview"));
    ASSERT_TRUE(spinUntil([&] { return !client->speaking(); }));
    EXPECT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-preview"))->text() == text("preview"); }));
}

// Goes through the switch twice: cancelling must leave the preference off and the pack cards
// hidden, and only confirming brings them up. After that the store's state is set by hand to see
// the cards during a download and at rest.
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
    // No download runs: the state alone puts the cards into their busy look. A progress of 0.156
    // is 15.6 percent, which the card rounds to 16%.
    store->setState({.busy = true, .activePackId = QStringLiteral("canto-nano-v1"), .progress = 0.156});
    settle();
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("voice-pack-status")) != nullptr; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("voice-pack-status"))->text(), text("downloading") + QStringLiteral(" 16%"));
    // Some buttons may be met twice through nested windows, which does no harm here because each
    // visit makes the same check.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (auto* download : top->findChildren<QPushButton*>(QStringLiteral("voice-pack-download"))) {
            EXPECT_FALSE(download->isEnabled());
        }
    }
    // An empty state ends the pretended download, so the buttons checked next are disabled by the
    // missing pin and not by a busy store.
    store->setState({});
    settle();
    // This build pins no pack: no download is offered, and each card says why instead of blaming the network.
    for (const QString& id : {QStringLiteral("melo-zh-en-v1"), QStringLiteral("canto-nano-v1"),
                              QStringLiteral("kokoro-en-v1.1-int8")}) {
        SCOPED_TRACE(id.toStdString());
        QWidget* card = find(QStringLiteral("voice-pack-") + id);
        ASSERT_TRUE(card);
        // The cards use the same object names for their parts, so the search has to start at the
        // card; a search from the window could return another pack's button.
        auto* download = card->findChild<QPushButton*>(QStringLiteral("voice-pack-download"));
        ASSERT_TRUE(download);
        EXPECT_FALSE(download->isEnabled());
        EXPECT_EQ(download->property("buttonRole"), "filled");
        auto* reason = card->findChild<QLabel*>(QStringLiteral("voice-pack-not-pinned"));
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->text(),
                  "This build has no pinned download address and checksum for this voice pack, so it cannot be downloaded.");
    }
    EXPECT_TRUE(snackBars().isEmpty());
}

// The start values are given as an override when the app opens, so a voice is already chosen
// without going through the chooser. The voice canto:v1:0 belongs to the pack canto-nano-v1.
TEST_F(ReadAloudSettingsPageTest, RemovingAPackClearsOnlyItsOwnSelectedVoice) {
    ReadAloudPreferences start;
    start.offlineEnabled = true;
    start.selectedVoiceId = QStringLiteral("canto:v1:0");
    openReadAloud({initialReadAloudPreferencesProvider.overrideWithValue(std::make_shared<ReadAloudPreferences>(start))});
    enableReadAloud();
    showPage();
    auto* page = find<ReadAloudSettingsPage>(QStringLiteral("read-aloud-settings-page"));
    // The unrelated pack goes first. In the other order the choice would already be gone, and
    // nothing would show that removing this pack leaves it alone.
    await(page->removePack(QStringLiteral("melo-zh-en-v1")));
    EXPECT_EQ(preferences().selectedVoiceId, QStringLiteral("canto:v1:0"));
    await(page->removePack(QStringLiteral("canto-nano-v1")));
    EXPECT_FALSE(preferences().selectedVoiceId);
}

// Covers the whole path of a downloaded voice: installed files, language chip, chooser, rendering
// and playback. It starts with a system voice chosen that does not speak the language, so both the
// clearing of that choice and its absence from the chooser can be seen.
TEST_F(ReadAloudSettingsPageTest, TheCantoneseChipReadsWithTheInstalledCantonesePack) {
    // The pack and its runtime are put on disk before the app opens, so they are there when it
    // first looks for them.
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
    // The search is itself the wait: it runs again until the option exists. The list therefore
    // grows with each round and can hold a key several times, which is why it is only asked below
    // whether it contains one.
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* option : top->findChildren<QPushButton*>(QStringLiteral("read-aloud-voice-option"))) {
                offered << option->property("voiceKey").toString();
                // Keeps an earlier match when a later option has another key; assigning null
                // instead would lose the button.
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
    // The number of files follows from splitting the same sample text with the page's own rule, so
    // rewording the sample does not break the loop.
    const qsizetype pieces = downloadedSpeechChunks(text("sampleCantonese"), true).size();
    for (qsizetype i = 0; i < pieces; ++i) {
        // The test player never ends a playback by itself. Calling finish() reports the end to the
        // listener, which lets the next piece start; without it the second round would wait in
        // vain.
        ASSERT_TRUE(spinUntil([&] { return player->played.size() == i + 1; }, 20000)) << "piece " << i;
        player->finish();
    }
    EXPECT_TRUE(client->spoken.isEmpty()) << "no system voice spoke";
    // The pack is installed with its default 3 frames of 16000 samples, 48000 in all. At 2 bytes
    // each that is 96000, and with the 44 bytes of a WAV header the file has 96044. A file missing
    // at the moment of playing would give -1.
    EXPECT_EQ(player->playedBytes.front(), 44 + 2 * 48000) << "3 frames of 16000 samples at 48 kHz";
    EXPECT_EQ(player->rates.front(), 1.0);
    EXPECT_TRUE(spinUntil([&] { return find<QPushButton>(QStringLiteral("read-aloud-preview"))->text() == text("preview"); }));
}

// Every text the page and its offline confirmation show, as the read-aloud table words them in each language.
struct PageWords {
    // Names the language in a failure's trace and has no part in the comparison.
    const char* language;
    QLocale locale;
    // Compared as whole strings but in no particular order, so an entry must match a label's full
    // text, including joined ones such as the speed line.
    QStringList page;
    QStringList confirmation;
};

// The words are written out here and not fetched with text(), since a wrong entry in the table
// would then be compared with itself and pass. A change of wording has to be made in the table and
// here, for each language.
QList<PageWords> pageWords() {
    return {
        {"English",
         QLocale(QLocale::English),
         {"Read aloud", "Enable read aloud",
          "Uses system voices by default. Enable to show reading buttons beside AI responses.", "Preferred voice",
          "Automatic", "Mandarin", "Cantonese", "English", "Choose a voice",
          "This voice is unavailable on your device. Install its system voice pack or choose another voice.",
          "Reading speed · 1.00×", "Preview", "Check available voices",
          "Chinese uses Cantonese in Hong Kong and Macao, and Mandarin elsewhere. English uses an English voice.",
          "Automatically read new responses",
          "Read new responses when they finish on the current page. Reading stops when you leave.",
          "Offline speech engine",
          "Off by default. Requires a capable device. Enable to download and select offline voices.",
          "MeloTTS Mandarin", "Canto-TTS Cantonese", "Kokoro English",
          "One Mandarin voice · Mixed Chinese and English · MIT",
          "Hong Kong Cantonese voice · English code-switching · Apache 2.0", "3 English voices · Apache 2.0",
          "The first download also installs the speech engine for your device.",
          "Download from official source · about 167 MB", "Download from official sources · about 721 MB",
          "Download from official source · about 147 MB",
          "Speech is generated on your device. Select the voice above after download.",
          "Works offline after download. This model uses more memory and may take a moment to load.",
          "Installs three English voices for speech generated on your device.", "Model website", "MIT license",
          "Apache 2.0 license"},
         {"Enable offline speech?",
          "Offline speech requires a capable device and uses more memory, storage and battery. Initial loading may be "
          "slow. After enabling it, download and select a voice. The engine and model initialize when you select it.",
          "Cancel", "Enable offline speech"}},
        {"Simplified Chinese",
         QLocale(QLocale::Chinese, QLocale::China),
         {"语音朗读", "启用语音朗读", "启用后默认使用系统语音，并在 AI 回复旁显示朗读按钮。", "偏好语音", "自动选择",
          "普通话", "广东话", "英语", "选择语音", "设备未提供所选语音，请在系统中安装对应语音包，或更换偏好语音。",
          "朗读语速 · 1.00×", "试听", "重新检测可用语音",
          "中文界面在香港、澳门地区默认使用广东话，在其他地区使用普通话。英文界面默认使用英语。", "自动朗读新回复",
          "当前页面的新回复生成完成后开始朗读，离开页面后停止。", "离线语音引擎",
          "默认关闭。需要较强的设备性能，开启后可下载并选择离线语音。", "MeloTTS 普通话", "Canto-TTS 粤语",
          "Kokoro 英语", "单一普通话音色 · 支持中英混读 · MIT", "香港粤语音色 · 支持中英混读 · Apache 2.0",
          "英语 3 个音色 · Apache 2.0", "首次下载会一并安装所需的朗读引擎，按设备架构缓存。", "从官方源站下载 · 约 167 MB",
          "从官方源站下载 · 约 721 MB", "从官方源站下载 · 约 147 MB", "下载后在本机合成语音，并在上方选择音色。",
          "下载后可离线朗读。此模型内存需求较高，首次加载可能需要稍候。", "下载后仅安装 3 个英语音色，在本机合成语音。",
          "模型源站", "MIT 许可", "Apache 2.0 许可"},
         {"启用离线语音？",
          "离线语音需要较强的设备性能，会占用较多内存、存储空间和电量，首次加载可能较慢。开启后可下载并选择语音，选用时才"
          "初始化引擎并加载模型。",
          "取消", "了解并启用"}},
        {"Traditional Chinese",
         QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan),
         {"語音朗讀", "啟用語音朗讀", "啟用後預設使用系統語音，並在 AI 回覆旁顯示朗讀按鈕。", "偏好語音", "自動選擇",
          "國語", "廣東話", "英語", "選擇語音", "裝置未提供所選語音，請在系統中安裝對應語音套件，或更換偏好語音。",
          "朗讀語速 · 1.00×", "試聽", "重新偵測可用語音",
          "中文介面在香港、澳門地區預設使用廣東話，在其他地區使用國語。英文介面預設使用英語。", "自動朗讀新回覆",
          "目前頁面的新回覆產生完成後開始朗讀，離開頁面後停止。", "離線語音引擎",
          "預設關閉。需要較強的裝置效能，開啟後可下載並選擇離線語音。", "MeloTTS 國語", "Canto-TTS 粵語",
          "Kokoro 英語", "單一國語音色 · 支援中英混讀 · MIT", "香港粵語音色 · 支援中英混讀 · Apache 2.0",
          "英語 3 個音色 · Apache 2.0", "首次下載會一併安裝所需的朗讀引擎，按裝置架構快取。", "從官方來源下載 · 約 167 MB",
          "從官方來源下載 · 約 721 MB", "從官方來源下載 · 約 147 MB", "下載後在本機合成語音，並在上方選擇音色。",
          "下載後可離線朗讀。此模型記憶體需求較高，首次載入可能需要稍候。", "下載後僅安裝 3 個英語音色，在本機合成語音。",
          "模型來源網站", "MIT 授權", "Apache 2.0 授權"},
         {"啟用離線語音？",
          "離線語音需要較強的裝置效能，會佔用較多記憶體、儲存空間及電量，首次載入可能較慢。開啟後可下載並選擇語音，選用時才"
          "初始化引擎並載入模型。",
          "取消", "了解並啟用"}},
    };
}

// The texts of the visible labels and buttons of every window, and the names of the painted chips.
QStringList shownTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            // Qt calls a widget visible as long as it and its ancestors are shown, even when it is
            // scrolled out of sight. Texts far down the page are thus found without scrolling,
            // while those of hidden parts are left out.
            if (!widget->isVisible()) {
                continue;
            }
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                texts << label->text();
            } else if (auto* chip = qobject_cast<AppSelectionButton*>(widget)) {
                texts << chip->accessibleName();
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                texts << button->text();
            }
        }
    }
    return texts;
}

// One test body opens the app once per language. Offline speech starts enabled so that the pack
// cards and their texts are on the page.
TEST_F(ReadAloudSettingsPageTest, EveryTextIsTheReadAloudTablesInEachLanguage) {
    for (const PageWords& words : pageWords()) {
        SCOPED_TRACE(words.language);
        ReadAloudPreferences start;
        start.offlineEnabled = true;
        start.voice = ReadAloudVoice::cantonese;  // no voice here speaks it: the unavailable text shows
        openReadAloud({initialReadAloudPreferencesProvider.overrideWithValue(std::make_shared<ReadAloudPreferences>(start))});
        enableReadAloud();
        show(QStringLiteral("/plugins"));
        // The locale is set between showing the window and pushing the page, so the page is built
        // in its language. showPage() does both in one go and leaves no place for this.
        window->setLocale(words.locale);
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-plugin-entry")) != nullptr; }));
        pushSettingsPageForTest(new ReadAloudSettingsPage(*container));
        // This text depends on the voice lookup and comes late; once it is there, the texts can be
        // collected in one pass.
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-unavailable")) != nullptr; }));
        const QStringList shown = shownTexts();
        for (const QString& expected : words.page) {
            EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();
        }

        // Offline speech is on at this point, so the first click only turns it off. The question
        // appears when it is turned on again, which is why a second click follows once the save
        // has ended.
        click(QStringLiteral("read-aloud-offline-switch"));
        ASSERT_TRUE(spinUntil([&] { return !preferences().offlineEnabled && !preferences().saving; }));
        click(QStringLiteral("read-aloud-offline-switch"));
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("read-aloud-offline-dialog")) != nullptr; }));
        // Collects the page and the dialog together, as both are visible now.
        const QStringList asked = shownTexts();
        for (const QString& expected : words.confirmation) {
            EXPECT_TRUE(asked.contains(expected)) << expected.toStdString();
        }
        EXPECT_EQ(find<QPushButton>(QStringLiteral("read-aloud-offline-confirm"))->property("buttonRole"), "filled");
        click(QStringLiteral("read-aloud-offline-cancel"));
        // Clears the app away before the next language opens its own. gtest calls TearDown() once
        // more after the body, so it must bear a second call.
        TearDown();
    }
}

// Percentages go to the nearest whole number: 15.6 becomes 16 and 15.4 becomes 15. The sample
// follows the voice's language, where zh-HK counts as Cantonese just as yue does, and no voice at
// all gives the general sample.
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
