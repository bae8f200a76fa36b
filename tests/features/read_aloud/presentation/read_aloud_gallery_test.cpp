// Renders the read-aloud views to <build>/gallery/read-aloud-*.png for a
// reviewer, in the classic light and dark and the frosted-glass presets: the
// settings page off and on, the offline confirmation, the voice chooser, the
// pack cards downloading, installing and installed, and the button reading,
// stopping and while the answer is generated.
#include "core/theme/app_theme_controller.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/read_aloud/presentation/pages/read_aloud_settings_page.h"
#include "features/read_aloud/presentation/widgets/ai_read_aloud_button.h"
#include "tests/features/read_aloud/presentation/read_aloud_fixture.h"
#include "tests/support/gallery.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace verdane::test {
namespace {

class ReadAloudGalleryTest : public ReadAloudFixture {
protected:
    // Grabs the whole window with any open dialogs on top, or just the given widget without them.
    // The name becomes the middle of the file name: "settings-off-light" gives
    // read-aloud-settings-off-light.png.
    void shoot(const QString& name, QWidget* only = nullptr) {
        EXPECT_TRUE(viewsSettled());
        QImage composed = (only ? only : window.get())->grab().toImage();
        QPainter painter(&composed);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Dialog routes are top-level widgets, so grabbing the window does not include them.
            // They are painted over it from the top left corner.
            if (auto* route = qobject_cast<AppDialogRoute*>(top); !only && route && route->isVisible()) {
                painter.drawImage(QPoint(0, 0), route->grab().toImage());
            }
        }
        // Painting has to end before the image is written out.
        painter.end();
        EXPECT_TRUE(composed.save(galleryFolder() + QStringLiteral("/read-aloud-") + name + QStringLiteral(".png")));
    }
    // Rejecting means nothing is chosen or confirmed. It waits until no route is shown, because a
    // dialog still visible would be painted into the next picture.
    void closeDialogs() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* route = qobject_cast<AppDialogRoute*>(top); route && route->isVisible()) {
                route->reject();
            }
        }
        EXPECT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    }
    // The maximum is only right once the page has been laid out, so callers settle first; settling
    // again afterwards lets the new position take effect.
    void scrollToEnd() {
        for (auto* scroll : pushedPage()->findChildren<QScrollArea*>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        settle();
    }
};

TEST_F(ReadAloudGalleryTest, RendersTheReadAloudViews) {
    // Without a folder the pictures would be written to the root of the file system, so the test
    // stops here.
    ASSERT_FALSE(galleryFolder().isEmpty());
    const std::pair<AppThemePreset, const char*> presets[] = {{AppThemePreset::classicLight, "light"},
                                                              {AppThemePreset::classicDark, "dark"},
                                                              {AppThemePreset::liquidGlassLight, "glass"}};
    // Seven pictures for each of three presets, 21 in all. The suffix keeps them apart, since the
    // names are otherwise the same.
    for (const auto& [preset, suffix] : presets) {
        SCOPED_TRACE(suffix);
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        // Called by hand so that each preset starts with a new container. The first pass runs it
        // before anything was opened, and the framework runs it once more after the last, so
        // TearDown has to cope with both.
        TearDown();
        // A storage of its own for each preset: nothing written during one round is there in the
        // next, which has to begin with read-aloud off.
        storage = std::make_shared<FaultyStorage>();
        openReadAloud({initialAppThemePresetProvider.overrideWithValue(std::make_shared<AppThemePreset>(preset))});
        show(QStringLiteral("/plugins"), {520, 1100}, preset);
        pushSettingsPageForTest(new ReadAloudSettingsPage(*container));
        shoot(QStringLiteral("settings-off") + tail);

        enableReadAloud();
        // Enabling the plugin does not make read-aloud ready at once, so the picture waits for it.
        ASSERT_TRUE(spinUntil([&] { return *container->read(readAloudReadyProvider); }));
        settle();
        shoot(QStringLiteral("settings-on") + tail);
        click(QStringLiteral("read-aloud-select-voice"));
        shoot(QStringLiteral("voice-chooser") + tail);
        // The chooser has to go before the next click, or it would still lie over the page and in
        // the next picture.
        closeDialogs();
        click(QStringLiteral("read-aloud-offline-switch"));
        shoot(QStringLiteral("offline-confirmation") + tail);
        click(QStringLiteral("read-aloud-offline-confirm"));
        // The preference changes after the click, not during it, and the following steps need the
        // offline voices switched on.
        ASSERT_TRUE(spinUntil([&] { return preferences().offlineEnabled; }));

        auto store = container->read(voicePackStoreProvider);
        // The states from here on are set by hand and no transfer runs. One pack counts as
        // installed while another is downloading, so one picture shows both kinds of card.
        container->read(installedVoicePacksProvider)
            ->setState(AsyncValue<QSet<QString>>::data({QStringLiteral("kokoro-en-v1.1-int8")}));
        store->setState({.busy = true, .activePackId = QStringLiteral("melo-zh-en-v1"), .progress = 0.156});
        settle();
        scrollToEnd();
        shoot(QStringLiteral("packs-downloading") + tail);
        store->setState({.busy = true, .activePackId = QStringLiteral("melo-zh-en-v1"), .installing = true});
        settle();
        scrollToEnd();
        shoot(QStringLiteral("packs-installing") + tail);
        // Puts the store back to idle, so the invented download does not stay busy for the rest of
        // the round.
        store->setState({});

        // The settings page was pushed over the current page, so it is closed before the buttons
        // are placed there.
        AppPageRoute::of(pushedPage())->close();
        settle();
        auto* row = new QWidget(view->currentPage());
        auto* layout = new QHBoxLayout(row);
        const auto factory = *container->read(aiReadAloudButtonFactoryProvider);
        layout->addWidget(new AiGeneratedNotice({.text = QStringLiteral("Read me.")}, factory));
        // Kept in a variable because this one is clicked below; its neighbours show the idle and
        // the disabled button in the same picture.
        auto* reading = new AiGeneratedNotice({.text = QStringLiteral("Being read.")}, factory);
        layout->addWidget(reading);
        layout->addWidget(new AiGeneratedNotice({.text = QStringLiteral("Streaming"), .disabled = true}, factory));
        row->resize(520, 60);
        row->show();
        settle();
        QTest::mouseClick(reading->readAloudButton(), Qt::LeftButton);
        // The click only starts the reading, so the picture waits until the client is really
        // speaking.
        ASSERT_TRUE(spinUntil([&] { return client->speaking(); }));
        settle();
        shoot(QStringLiteral("buttons") + tail, row);
        // Ends the speech before the next round tears the container down. The client is shared by
        // all presets, so one still speaking would make the next round's wait succeed too early.
        client->endUtterance();
        await(container->read(readAloudControllerProvider)->stop());
    }
}

}  // namespace
}  // namespace verdane::test
