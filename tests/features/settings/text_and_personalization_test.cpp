// The text settings page and the personalization page: every control is
// applied and stored at once, a failed save shows the previous value again
// and says so.
#include "core/layout/app_display_mode.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/settings/presentation/pages/personalization_options_page.h"
#include "features/settings/presentation/pages/text_settings_page.h"
#include "features/settings/presentation/widgets/appearance_settings_tile.h"
#include "tests/features/settings/settings_fixture.h"

#include <QLabel>
#include <QSlider>

namespace verdane::test {
namespace {

// Tests the text settings, the personalization switches and the appearance dialog through their
// widgets, comparing three views of a setting: the provider for what is applied, the widgets for
// what is shown, the storage for what is kept. Each fixture class adds short readers for these.
// Saves finish later, so tests wait with spinUntil for the state and call settle before they look
// at widgets that may have been made again. FaultyStorage provides the trouble: failingWrites
// refuses chosen keys, holdWrites keeps a write pending until release, and mutations lists the
// keys written.
const QString textKey = QStringLiteral("app_text_preferences_v1");

class TextSettingsTest : public SettingsFixture {
protected:
    // Goes through the hub as a user would. The result is null if the pushed page is missing or of
    // another type.
    TextSettingsPage* openPage() {
        show(QStringLiteral("/settings"));
        click(QStringLiteral("text-settings-entry"));
        return qobject_cast<TextSettingsPage*>(pushedPage());
    }
    // Returns a copy of the state at this moment, so a wait has to call it again on each pass.
    AppTextPreferences preferences() { return container->read(appTextPreferencesProvider)->state(); }
    // An absent key reads as an empty string, so texts from before and after a change can be
    // compared even when nothing was stored yet.
    QString storedText() { return await(storage->real().get<QString>(textKey)).value_or(QString()); }
    // QFont gives -1 here for a font sized in points, so the preview's font has to be set in
    // pixels.
    int previewSize() { return find<QLabel>(QStringLiteral("text-size-preview-text"))->font().pixelSize(); }
};

TEST_F(TextSettingsTest, TheSliderShowsOnlyWhenNotFollowingTheSystemAndStoresOnRelease) {
    TextSettingsPage* page = openPage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(find(QStringLiteral("text-size-slider")));
    // Taken while following the system and used below as the size at 100%, from which the preview
    // at 130% is worked out.
    const int systemSize = previewSize();
    click(QStringLiteral("text-follow-system"));
    EXPECT_FALSE(preferences().followSystem);
    ASSERT_TRUE(spinUntil([&] { return !preferences().saving; }));
    settle();
    auto* slider = find<QSlider>(QStringLiteral("text-size-slider"));
    ASSERT_TRUE(slider);
    // The slider counts in tenths: 10 stands for 100% and 13 for 130%, a scale of 1.3.
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(find<QLabel>(QStringLiteral("text-size-percent"))->text(), QStringLiteral("100%"));

    // Dragging changes the label and the preview; nothing is stored until the release.
    const QString before = storedText();
    // Setting the slider down and then moving its position makes QSlider report a drag without
    // mouse events; setting it up again is the release.
    slider->setSliderDown(true);
    slider->setSliderPosition(13);
    EXPECT_EQ(find<QLabel>(QStringLiteral("text-size-percent"))->text(), QStringLiteral("130%"));
    EXPECT_EQ(previewSize(), qRound(systemSize * 1.3));
    EXPECT_EQ(storedText(), before);
    slider->setSliderDown(false);
    // Both halves are needed: saving alone could also be false before the save has begun.
    ASSERT_TRUE(spinUntil([&] { return !preferences().saving && preferences().scale == 1.3; }));
    EXPECT_TRUE(storedText().contains(QStringLiteral("\"scale\":1.3")));
    settle();
    EXPECT_EQ(find<QLabel>(QStringLiteral("text-size-percent"))->text(), QStringLiteral("130%"));
    // The page's own text follows the stored size, rows made again included.
    EXPECT_EQ(find<QLabel>(QStringLiteral("settings-switch-title"))->font().pixelSize(), qRound(16 * 1.3));
}

TEST_F(TextSettingsTest, AClickOnTheTrackSelectsTheClickedSize) {
    open();
    // Following the system is switched off before the page opens, so the slider is there from the
    // start.
    await(container->read(appTextPreferencesProvider)->update(false, 1.0, AppTextWeight::system));
    openPage();
    auto* slider = find<QSlider>(QStringLiteral("text-size-slider"));
    ASSERT_TRUE(slider);
    ASSERT_EQ(slider->value(), 10);
    // Near the right end and near the left end of the track, well away from the handle at 100%.
    struct Case {
        double at;
        int value;
        double scale;
    };
    // Many styles move a stock QSlider by just one page step on a track click. Here a single click
    // has to go all the way: from 10 to 18 near the right end, then from 18 to 9 near the left.
    for (const Case c : {Case{0.97, 18, 1.8}, Case{0.03, 9, 0.9}}) {
        // The save of the previous case can make the rows again, so the old pointer is not used
        // any further.
        slider = find<QSlider>(QStringLiteral("text-size-slider"));
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->width() * c.at), slider->height() / 2));
        EXPECT_EQ(slider->value(), c.value) << c.at;
        ASSERT_TRUE(spinUntil([&] { return !preferences().saving && preferences().scale == c.scale; })) << c.at;
        settle();
        // Rounded before it becomes text, since a scale times 100 need not be a whole number in
        // floating point: 1.8 must read "180%".
        EXPECT_EQ(find<QLabel>(QStringLiteral("text-size-percent"))->text(),
                  QString::number(qRound(c.scale * 100)) + QLatin1Char('%'));
    }
}

TEST_F(TextSettingsTest, ResetStoresTheThreeDefaultsInOneSave) {
    open();
    // All three values differ from the defaults, so a reset that forgot one of them would show.
    await(container->read(appTextPreferencesProvider)->update(false, 1.5, AppTextWeight::bold));
    openPage();
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("text-weight-bold"))->isChecked());
    // The update above has already written this key, so the test counts the difference. Three
    // separate saves would give a difference of 3 instead of 1.
    const auto writesBefore = storage->mutations.count(textKey);
    click(QStringLiteral("text-settings-reset"));
    ASSERT_TRUE(spinUntil([&] { return !preferences().saving; }));
    EXPECT_EQ(storage->mutations.count(textKey), writesBefore + 1);
    EXPECT_EQ(preferences(), (AppTextPreferences{true, 1.0, AppTextWeight::system, false}));
    settle();
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("text-weight-system"))->isChecked());
    EXPECT_FALSE(find(QStringLiteral("text-size-slider")));
}

TEST_F(TextSettingsTest, AFailedSaveShowsThePreviousValuesAndSaysSo) {
    openPage();
    // Set after the page is open, so that it is the save started by the click that fails.
    storage->failingWrites << textKey;
    click(QStringLiteral("text-weight-bold"));
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{"Text settings could not be saved. Please try again."});
    // The provider is back at the old weight by the time the message shows; the buttons are
    // checked after settle, once the page has caught up.
    EXPECT_EQ(preferences().weight, AppTextWeight::system);
    settle();
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("text-weight-system"))->isChecked());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("text-weight-bold"))->isChecked());
}

class PersonalizationPageTest : public SettingsFixture {
protected:
    // Null when there is no such switch, which the tests use to check that a panel is absent.
    // Looked up anew on each call, so the answer fits the page as it is now.
    AppSwitch* toggle(const char* key) { return find<AppSwitch>(QString::fromLatin1(key)); }
};

TEST_F(PersonalizationPageTest, TheSwitchesApplyAndStoreAtOnce) {
    show(QStringLiteral("/settings/personalization"));
    // On the desktop the display mode panel never shows; a narrow window has no feature menu.
    EXPECT_FALSE(toggle("tablet-mode-switch"));
    EXPECT_FALSE(toggle("feature-menu-tavix-switch"));
    ASSERT_TRUE(toggle("performance-image-preview-switch"));
    EXPECT_TRUE(toggle("performance-image-preview-switch")->isChecked());
    EXPECT_TRUE(toggle("performance-elegant-motion-switch")->isChecked());

    // Keeps the write pending, so that the state between the click and the end of the save can be
    // looked at.
    storage->holdWrites = true;
    QTest::mouseClick(toggle("performance-image-preview-switch"), Qt::LeftButton);
    settle();
    // While it is saved, the switch shows the new value and takes no second change.
    EXPECT_FALSE(toggle("performance-image-preview-switch")->isChecked());
    EXPECT_FALSE(toggle("performance-image-preview-switch")->isEnabled());
    storage->release();
    // The switch is enabled again only when its save is over, so this waits for the write that
    // release let through.
    ASSERT_TRUE(spinUntil([&] { return toggle("performance-image-preview-switch")->isEnabled(); }));
    EXPECT_FALSE(container->read(verdaneHomeImagePreviewPreferenceProvider)->showsImagePreview());

    click(QStringLiteral("performance-elegant-motion-switch"));
    ASSERT_TRUE(spinUntil([&] { return !container->read(appElegantMotionProvider)->state().enabled; }));
    // The stored value is optional, and an empty optional is not equal to false, so a key that was
    // never written fails here.
    EXPECT_EQ(await(storage->real().get<bool>(QStringLiteral("app_elegant_motion_enabled"))), false);
    EXPECT_TRUE(snackBars().isEmpty());
}

TEST_F(PersonalizationPageTest, AFailedSaveRestoresTheSwitchAndSaysSo) {
    show(QStringLiteral("/settings/personalization"));
    // The image preview has no key of its own: it is kept in the user's preferences, the same
    // entry that holds the feature menu.
    storage->failingWrites << QStringLiteral("user_guest_user_preferences");
    click(QStringLiteral("performance-image-preview-switch"));
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{"Could not save this setting. The previous value was restored."});
    settle();
    EXPECT_TRUE(toggle("performance-image-preview-switch")->isChecked());
}

TEST_F(PersonalizationPageTest, TheFeatureMenuShowsInTheExpandedLayoutOnly) {
    // The same page at the default size has no feature menu, as the switches test shows, so the
    // width is what brings it in.
    show(QStringLiteral("/settings/personalization"), {1200, 800});
    ASSERT_TRUE(toggle("feature-menu-tavix-switch"));
    EXPECT_TRUE(toggle("feature-menu-agent-center-switch")->isChecked());
    click(QStringLiteral("feature-menu-agent-center-switch"));
    ASSERT_TRUE(spinUntil([&] {
        const auto stored = await(storage->real().get<QString>(QStringLiteral("user_guest_user_preferences")));
        // The entry switched off is left out of the list and the others remain. The check for a
        // value comes first because nothing may be stored on the early passes.
        return stored && stored->contains(QStringLiteral("v2:tavix,daily-summary,settings"));
    }));
    EXPECT_FALSE(toggle("feature-menu-agent-center-switch")->isChecked());
    // The open page has to follow a resize: the menu shows at a width of 1200 and is gone at 700,
    // without the page being shown again.
    window->resize(700, 800);
    settle();
    EXPECT_FALSE(toggle("feature-menu-tavix-switch"));
}

class AppearanceTest : public SettingsFixture {
protected:
    AppThemePreset preset() { return container->read(appThemePresetProvider)->state(); }
    QString rowSubtitle() {
        return find<AppearanceSettingsTile>(QStringLiteral("settings-appearance-entry"))->subtitleLabel()->text();
    }
    // False both for a row that is not current and for one that does not exist, so a false result
    // alone does not prove that the row is there.
    bool marked(AppThemePreset which) {
        auto* row = find(QStringLiteral("theme-preset-") + storageValue(which));
        return row && row->property("current").toBool();
    }
};

TEST_F(AppearanceTest, AChoiceRethemesAtOnceAndTheDialogStaysOpenUntilConfirm) {
    // Starts from a preset other than the default classicLight, so the subtitle and the mark must
    // come from the state and not from a fixed first entry.
    open({initialAppThemePresetProvider.overrideWithValue(std::make_shared<AppThemePreset>(AppThemePreset::classicDark))});
    show(QStringLiteral("/settings/personalization"), {720, 900}, AppThemePreset::classicDark);
    EXPECT_EQ(rowSubtitle(), QStringLiteral("Classic – Dark"));
    click(QStringLiteral("settings-appearance-entry"));
    ASSERT_TRUE(find(QStringLiteral("appearance-theme-dialog")));
    // Walks the app's own preset table, so a preset added there needs a preview here as well.
    for (const auto& info : appThemePresets()) {
        EXPECT_TRUE(find(QStringLiteral("theme-preview-") + storageValue(info.preset))) << info.storageValue;
    }
    EXPECT_TRUE(marked(AppThemePreset::classicDark));
    EXPECT_FALSE(marked(AppThemePreset::classicLight));

    const int writes = int(storage->mutations.size());
    // Choosing the preset already in use must write nothing, so the number of mutations stays the
    // same.
    click(QStringLiteral("theme-preset-classic_dark"));
    EXPECT_EQ(storage->mutations.size(), writes);

    click(QStringLiteral("theme-preset-liquid_glass_light"));
    ASSERT_TRUE(spinUntil([&] { return marked(AppThemePreset::liquidGlassLight); }));
    EXPECT_EQ(preset(), AppThemePreset::liquidGlassLight);
    EXPECT_EQ(await(storage->real().get<QString>(QStringLiteral("app_theme_preset"))),
              QStringLiteral("liquid_glass_light"));
    EXPECT_FALSE(marked(AppThemePreset::classicDark));
    EXPECT_TRUE(find(QStringLiteral("appearance-theme-dialog")));
    // The open dialog speaks in the chosen preset's colours, not in those it was opened in.
    const QColor text = AppThemeFactory::build(AppThemePreset::liquidGlassLight)->scheme.onSurface;
    // Only the start of the colour is compared. For red 10, green 20 and blue 30 it would be
    // "rgba(10,20,30,"; the closing comma leaves the alpha open and keeps a blue of 3 from
    // matching 30.
    const QString rule = QStringLiteral("rgba(%1,%2,%3,").arg(text.red()).arg(text.green()).arg(text.blue());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("app-adaptive-dialog-title"))->styleSheet().contains(rule));
    EXPECT_TRUE(find(QStringLiteral("theme-preset-classic_dark"))->findChild<QLabel*>(QStringLiteral("theme-preset-name"))
                    ->styleSheet()
                    .contains(rule));
    // From the classic family to frosted glass: the dialog's panel is glass now, the rows still in it.
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("adaptive-liquid-dialog-surface")) != nullptr; }));
    // Finding the row inside the new surface proves that the content moved along when the panel
    // was exchanged.
    EXPECT_TRUE(find(QStringLiteral("adaptive-liquid-dialog-surface"))
                    ->findChild<QWidget*>(QStringLiteral("theme-preset-liquid_glass_light")));
    EXPECT_EQ(rowSubtitle(), QStringLiteral("Frosted Glass – Light"));
    // The preset was applied and stored by the click on its row, so confirming only closes the
    // dialog and the preset below is the same as before.
    click(QStringLiteral("appearance-theme-confirm"));
    ASSERT_TRUE(spinUntil([&] { return !find(QStringLiteral("appearance-theme-dialog")); }));
    EXPECT_EQ(preset(), AppThemePreset::liquidGlassLight);
}

TEST_F(AppearanceTest, AFailedStoreKeepsThePreviousPresetAndSaysSo) {
    show(QStringLiteral("/settings/personalization"));
    click(QStringLiteral("settings-appearance-entry"));
    storage->failingWrites << QStringLiteral("app_theme_preset");
    click(QStringLiteral("theme-preset-liquid_glass_dark"));
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{"Could not save this setting. The previous value was restored."});
    // No preset was given to open or show, so this is the default the app started with.
    EXPECT_EQ(preset(), AppThemePreset::classicLight);
    // Waited for, since the row's mark may be refreshed later than the message appears.
    ASSERT_TRUE(spinUntil([&] { return marked(AppThemePreset::classicLight); }));
    EXPECT_TRUE(find(QStringLiteral("appearance-theme-dialog")));
}

}  // namespace
}  // namespace verdane::test
