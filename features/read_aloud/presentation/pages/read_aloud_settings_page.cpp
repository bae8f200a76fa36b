/*
 * Builds the settings page for reading aloud and carries out what its controls ask for. The
 * widgets are made from provider state; listeners on that state schedule a rebuild, so an action
 * changes the state and leaves the redrawing to them. Preference changes pass through save, which
 * stops speech before it writes, while the plugin switch goes to the plugin controller. The
 * actions are coroutines that can outlast the page, so they take a guard first and test it after a
 * wait before touching the page again. The one value kept outside the providers while it is edited
 * is draggedSpeed_, the slider's position until its save has ended.
 */
#include "features/read_aloud/presentation/pages/read_aloud_settings_page.h"

#include "core/localization/locale_notifier.h"
#include "core/localization/locale_providers.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/read_aloud/application/read_aloud_providers.h"
#include "features/read_aloud/application/read_aloud_settings_actions.h"
#include "features/settings/application/settings_hooks.h"
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {

constexpr char32_t voiceIcon = 0xE91F;      // record_voice_over
constexpr char32_t speakerIcon = 0xE050;    // volume_up
constexpr char32_t stopIcon = 0xE047;       // stop
constexpr char32_t expandIcon = 0xE5CF;     // expand_more
constexpr char32_t downloadIcon = 0xF090;   // download
constexpr char32_t doneIcon = 0xF091;       // download_done
constexpr char32_t checkedIcon = 0xE86C;    // check_circle
constexpr char32_t uncheckedIcon = 0xE836;  // radio_button_unchecked

// The order here is the order of the chips. The string serves twice, as text key and as the end of
// the object name: "mandarin" also gives "read-aloud-voice-mandarin".
const QList<std::pair<ReadAloudVoice, const char*>>& voiceChips() {
    static const QList<std::pair<ReadAloudVoice, const char*>> chips{{ReadAloudVoice::automatic, "system"},
                                                                     {ReadAloudVoice::mandarin, "mandarin"},
                                                                     {ReadAloudVoice::cantonese, "cantonese"},
                                                                     {ReadAloudVoice::english, "english"}};
    return chips;
}

// Title, description, download label and hint keys of a pack card.
struct PackTexts {
    // Plain pointers, so they must refer to string literals or other storage that outlives the
    // card's construction.
    const char *title, *description, *download, *hint, *license;
};

// An id that matches neither test gets the last set of texts, so a new pack needs a branch of its
// own here to be described correctly.
PackTexts packTexts(const QString& id) {
    if (id == QLatin1String("melo-zh-en-v1")) {
        return {"meloTitle", "meloDescription", "downloadMelo", "meloHint", "mitLicense"};
    }
    if (id == QLatin1String("canto-nano-v1")) {
        return {"cantoneseTitle", "cantoneseDescription", "downloadCantonese", "cantoneseHint", "license"};
    }
    return {"kokoroTitle", "packDescription", "download", "downloadHint", "license"};
}

// The label is made without a parent; it gets one when the caller puts it into a layout or a
// dialog.
QLabel* styledLabel(const QString& text, AppTextStyle style, const QString& name = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    setAppTextStyle(label, style);
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QPushButton* iconButton(QWidget* context, char32_t icon, const QString& text, const QString& name) {
    auto* button = new QPushButton(text);
    button->setIcon(verdaneGlyphIcon(icon, AppTheme::of(context)->scheme.primary, 18));
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString speedText(double speed) { return QString::number(speed, 'f', 2) + QStringLiteral("×"); }

// Turns a speed into a slider position, 0.25 per step from the minimum: a speed 0.5 above the
// minimum gives 2. Rounding absorbs small floating-point errors, which a plain cast would turn
// into the step below.
int sliderStep(double speed) { return int(std::lround((speed - ReadAloudPreferences::minimumSpeed) / 0.25)); }

}  // namespace

// Subscribes to the state that the page draws from, then builds once. The voice list is left out
// on purpose: buildVoicePanel subscribes to it when it is first needed.
ReadAloudSettingsPage::ReadAloudSettingsPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent), container_(container) {
    setObjectName(QStringLiteral("read-aloud-settings-page"));
    auto rebuild = [this] { scheduleRebuild(); };
    subscriptions_.push_back(container_.listen(readAloudEnabledProvider, rebuild));
    subscriptions_.push_back(container_.listen(readAloudPreferencesProvider, rebuild));
    subscriptions_.push_back(container_.listen(readAloudSelectedVoiceProvider, rebuild));
    subscriptions_.push_back(container_.listen(installedVoicePacksProvider, rebuild));
    subscriptions_.push_back(container_.listen(pluginSavingProvider(plugin_ids::readAloud), rebuild));
    subscriptions_.push_back(listenVoicePackProgress(container_, rebuild));
    subscriptions_.push_back(container_.listen(readAloudControllerProvider, rebuild));
    // A change of speaker is announced by the controller's own signal. The preview button depends
    // on it to switch between preview and stop, also when speech ends by itself or another owner
    // takes over.
    connect(container_.read(readAloudControllerProvider).get(), &ReadAloudController::activeOwnerChanged, this,
            rebuild);
    buildNow();
}

ReadAloudSettingsPage::~ReadAloudSettingsPage() = default;

QString ReadAloudSettingsPage::text(const QString& key) const {
    return readAloudText(AppLocalizations::of(this), key);
}

QString ReadAloudSettingsPage::title() const { return text(QStringLiteral("title")); }

// Keeps the voices that fit the language setting, in their given order. The language is resolved
// first, since the setting may be automatic and then depends on the app and system locales.
ReadAloudVoiceList ReadAloudSettingsPage::offeredVoices(const ReadAloudVoiceList& voices,
                                                        const ReadAloudPreferences& preferences,
                                                        const AppLocale& appLocale, const AppLocale& systemLocale) {
    const ReadAloudVoice language = resolveReadAloudVoice(preferences.voice, appLocale, systemLocale);
    ReadAloudVoiceList offered;
    for (const ReadAloudVoiceInfo& voice : voices) {
        // Each voice is offered to the chooser as a list of one, so the dialog follows the same
        // matching rule as the automatic choice and the two cannot drift apart.
        if (chooseReadAloudVoice({voice}, language, systemLocale)) {
            offered.append(voice);
        }
    }
    return offered;
}

// Takes a fraction from 0 to 1 and rounds to the nearest whole percent: 0.426 gives "43%".
QString ReadAloudSettingsPage::percentText(double progress) {
    return QString::number(std::lround(progress * 100)) + QLatin1Char('%');
}

// Picks the sample sentence by the voice's locale. English is tested first, so "en-HK" gets the
// English sample although it contains "hk"; "zh-HK" and "yue" locales get the Cantonese one.
// Without a voice the locale is empty and the general sample is used.
QString ReadAloudSettingsPage::sampleKey(const std::optional<ReadAloudVoiceInfo>& voice) {
    const QString locale = voice ? voice->locale : QString();
    if (locale.startsWith(QLatin1String("en"))) {
        return QStringLiteral("sampleEnglish");
    }
    if (locale.toLower().contains(QLatin1String("hk")) || locale.startsWith(QLatin1String("yue"))) {
        return QStringLiteral("sampleCantonese");
    }
    return QStringLiteral("sample");
}

// True while either the preferences or the plugin switch is being written. Both count, because the
// page's controls are held back during either save.
bool ReadAloudSettingsPage::busySaving() {
    return container_.read(readAloudPreferencesProvider)->state().saving ||
           container_.read(pluginSavingProvider(plugin_ids::readAloud))->state();
}

void ReadAloudSettingsPage::showMessage(const QString& key) {
    RefreshSnackBar::show(this, text(key), std::chrono::milliseconds(4000));
}

void ReadAloudSettingsPage::openLink(const QString& url) {
    const auto launch = container_.read(urlLauncherProvider);
    // The launcher itself may be an empty function, so it is tested before the call. An empty
    // launcher and a refused link end in the same message.
    if (!*launch || !(*launch)(QUrl(url))) {
        showMessage(QStringLiteral("openFailed"));
    }
}

// Called for each rebuild, so the values are read afresh here and the widgets capture only what
// they need for a later click.
void ReadAloudSettingsPage::buildBody(QVBoxLayout* column) {
    const bool on = container_.read(readAloudEnabledProvider)->state();
    const bool saving = busySaving();
    const bool ready = *container_.read(readAloudReadyProvider);
    const ReadAloudPreferences preferences = container_.read(readAloudPreferencesProvider)->state();

    auto* pluginSwitch = new SettingsSwitchTile(
        {.title = text(QStringLiteral("enablePlugin")),
         .subtitle = text(QStringLiteral("pluginHint")),
         .on = on,
         .onChanged = saving ? std::function<void(bool)>()
                             : std::function<void(bool)>([this](bool value) { tasks_.start(togglePlugin(value)); }),
         .key = QStringLiteral("read-aloud-plugin-switch")});
    column->addWidget(settingsPanel({pluginSwitch}, 20));
    column->addSpacing(12);
    column->addWidget(buildVoicePanel(on, saving, ready));
    column->addSpacing(12);

    auto* automatic = new SettingsSwitchTile(
        {.title = text(QStringLiteral("automatic")),
         .subtitle = text(QStringLiteral("automaticHint")),
         .on = preferences.automatic,
         .onChanged = ready && !saving ? std::function<void(bool)>([this](bool value) {
             tasks_.start(save({.automatic = value}));
         })
                                       : std::function<void(bool)>(),
         .key = QStringLiteral("read-aloud-automatic-switch")});
    auto* offline = new SettingsSwitchTile({.title = text(QStringLiteral("offlineEngine")),
                                            .subtitle = text(QStringLiteral("offlineHint")),
                                            .on = preferences.offlineEnabled,
                                            .onChanged = on && !saving ? std::function<void(bool)>([this](bool value) {
                                                tasks_.start(toggleOffline(value));
                                            })
                                                                       : std::function<void(bool)>(),
                                            .key = QStringLiteral("read-aloud-offline-switch")});
    column->addWidget(settingsPanel({automatic, offline}, 20));

    // The cards depend on the offline setting alone. With read-aloud off they still appear, and
    // their download buttons are disabled through the on argument.
    if (preferences.offlineEnabled) {
        const auto& installedValue = container_.read(installedVoicePacksProvider)->state();
        // Until the installed set has been read it counts as empty, so a pack can show its
        // download button for a moment before the listener rebuilds the page.
        const QSet<QString> installed = installedValue.hasValue() ? installedValue.value() : QSet<QString>{};
        for (const VoicePackCard& pack : voicePackCards(container_)) {
            column->addSpacing(12);
            column->addWidget(buildPackCard(pack, on, installed));
        }
    }
}

// Builds the language chips, the voice selector, the speed slider and the preview row. The slider
// exists only while read-aloud is on; the other controls stay visible and are disabled when they
// cannot be used.
QWidget* ReadAloudSettingsPage::buildVoicePanel(bool on, bool saving, bool ready) {
    const ReadAloudPreferences preferences = container_.read(readAloudPreferencesProvider)->state();
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(styledLabel(text(QStringLiteral("voice")), AppTextStyle::titleSmall));

    // The chips break onto a new line rather than inside a word when the page is narrow.
    auto* chipRow = new QWidget;
    auto* chips = new AppWrapLayout(8, 8, chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const auto& [voice, key] : voiceChips()) {
        const ReadAloudVoice chosen = voice;
        auto* chip = new AppSelectionButton(
            text(QString::fromLatin1(key)), preferences.voice == voice,
            on && !saving ? std::function<void()>([this, chosen] {
                // A voice chosen by name may not fit the new language, so it is dropped in the
                // same update that sets the language.
                tasks_.start(save({.clearSelection = true, .voice = chosen}));
            })
                          : std::function<void()>());
        chip->setObjectName(QStringLiteral("read-aloud-voice-") + QString::fromLatin1(key));
        chips->addWidget(chip);
    }
    layout->addWidget(chipRow);

    // With read-aloud off the list stays empty and loading stays false, which disables the
    // selector without showing the "unavailable" line.
    ReadAloudVoiceList offered;
    bool loading = false;
    if (on) {
        const auto& voices = container_.read(readAloudVoicesProvider)->state();
        loading = voices.isLoading();
        if (voices.hasValue()) {
            offered = offeredVoices(voices.value(), preferences, container_.read(localeProvider)->state(),
                                    readAloudSystemLocale());
        }
        // Rebuilds come through here again and again; the test keeps it to one subscription for
        // the life of the page.
        if (!voicesSubscription_) {
            // The voice list is read only once read-aloud is on.
            voicesSubscription_.emplace(container_.listen(readAloudVoicesProvider, [this] { scheduleRebuild(); }));
        }
    }
    const auto selected = *container_.read(readAloudSelectedVoiceProvider);
    auto* selector = new QPushButton;
    selector->setObjectName(QStringLiteral("read-aloud-select-voice"));
    selector->setIcon(verdaneGlyphIcon(voiceIcon, AppTheme::of(this)->scheme.primary, 20));
    selector->setText(selected ? selected->displayName() : text(QStringLiteral("chooseVoice")));
    // An empty list also disables the button, so the dialog is not opened with nothing to choose.
    selector->setEnabled(on && !saving && !offered.isEmpty());
    selector->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; }"));
    auto* arrow = new QLabel(selector);
    arrow->setPixmap(verdaneGlyphIcon(expandIcon, AppTheme::of(this)->scheme.onSurfaceVariant, 20).pixmap(20));
    // The arrow lies on top of the button as its child. Without this attribute it would take the
    // clicks that land on it.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* selectorRow = new QHBoxLayout(selector);
    selectorRow->setContentsMargins(0, 0, 12, 0);
    selectorRow->addStretch(1);
    selectorRow->addWidget(arrow);
    connect(selector, &QPushButton::clicked, this, [this] { tasks_.start(chooseVoice()); });
    layout->addWidget(selector);

    // Loading is tested first, so "unavailable" appears only when the search has ended without a
    // fitting voice, not while it is still running.
    if (on && loading) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("read-aloud-voices-loading"));
        // An equal minimum and maximum makes Qt draw a busy bar without a value.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        layout->addWidget(bar);
    } else if (on && offered.isEmpty()) {
        auto* unavailable = styledLabel(text(QStringLiteral("unavailable")), AppTextStyle::bodySmall,
                                        QStringLiteral("read-aloud-unavailable"));
        setAppLabelColor(unavailable, AppTheme::of(this)->scheme.error);
        layout->addWidget(unavailable);
    }

    if (on) {
        // A speed that is not saved yet wins over the stored one. Otherwise a rebuild during the
        // drag or the save would make the slider jump back.
        const double speed = draggedSpeed_.value_or(preferences.speed);
        speedLine_ = styledLabel(text(QStringLiteral("speed")) + QStringLiteral(" · ") + speedText(speed),
                                 AppTextStyle::bodyMedium, QStringLiteral("read-aloud-speed-line"));
        layout->addWidget(speedLine_);
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setObjectName(QStringLiteral("read-aloud-speed"));
        // Five positions of 0.25 each, so the highest one is the minimum speed plus 1.0. The range
        // has to agree with sliderStep and with the calculation in the handler below.
        slider->setRange(0, 4);
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        // Set before the handlers are connected; otherwise placing the slider during a rebuild
        // would itself count as a change and start a save.
        slider->setValue(sliderStep(speed));
        slider->setToolTip(speedText(speed));
        slider->setEnabled(!saving);
        // Runs for each step of a drag and only updates the texts, so the speed is not written
        // until the slider is let go.
        connect(slider, &QSlider::valueChanged, this, [this, slider](int step) {
            draggedSpeed_ = ReadAloudPreferences::minimumSpeed + step * 0.25;
            slider->setToolTip(speedText(*draggedSpeed_));
            if (speedLine_) {
                speedLine_->setText(text(QStringLiteral("speed")) + QStringLiteral(" · ") + speedText(*draggedSpeed_));
            }
            // Keys and the mouse wheel change the value without a press, so Qt sends no release
            // for them. Sending it here leads them to the same save as a drag.
            if (!slider->isSliderDown()) {
                Q_EMIT slider->sliderReleased();
            }
        });
        connect(slider, &QSlider::sliderReleased, this, [this] {
            // Empty when the handle was pressed and released without moving; there is nothing to
            // save then.
            if (!draggedSpeed_) {
                return;
            }
            const auto self = QPointer<ReadAloudSettingsPage>(this);
            // The dragged value is given up whether or not the save succeeded. After a failure the
            // rebuild therefore shows the stored speed again. The page may be gone by then, hence
            // the guarded pointer.
            save({.speed = *draggedSpeed_}).then([self](bool) {
                if (self) {
                    self->draggedSpeed_.reset();
                    self->scheduleRebuild();
                }
            });
        });
        layout->addWidget(slider);
    }

    auto* buttons = new QHBoxLayout;
    // The address of previewOwner_ serves as this page's identity at the controller, and preview
    // passes the same address. Speech started elsewhere has another owner and leaves the button on
    // "preview".
    const bool previewing =
        container_.read(readAloudControllerProvider)->activeOwner() == static_cast<ReadAloudOwner>(&previewOwner_);
    auto* previewButton = iconButton(this, previewing ? stopIcon : speakerIcon,
                                     text(previewing ? QStringLiteral("stop") : QStringLiteral("preview")),
                                     QStringLiteral("read-aloud-preview"));
    previewButton->setProperty("buttonRole", QStringLiteral("outlined"));
    previewButton->setEnabled(ready);
    connect(previewButton, &QPushButton::clicked, this, [this] { tasks_.start(preview()); });
    auto* rescan = new QPushButton(text(QStringLiteral("rescanVoices")));
    rescan->setObjectName(QStringLiteral("read-aloud-rescan"));
    rescan->setFlat(true);
    rescan->setEnabled(on);
    // Drops the current list so that the voices are looked up again; the subscription made above
    // then brings the result onto the page.
    connect(rescan, &QPushButton::clicked, this, [this] { container_.invalidate(readAloudVoicesProvider); });
    buttons->addWidget(previewButton);
    buttons->addWidget(rescan);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(settingsNote(text(QStringLiteral("systemHint"))));
    return settingsPanel({panel}, 20, QStringLiteral("read-aloud-voice-panel"));
}

// Shows one of three states: this pack is being downloaded or installed, it is installed, or it
// can be downloaded. The first is tested before the second, so a running job shows its progress
// even if the pack is already in the installed set.
QWidget* ReadAloudSettingsPage::buildPackCard(const VoicePackCard& pack, bool on, const QSet<QString>& installed) {
    const PackTexts texts = packTexts(pack.id);
    const VoicePackProgress store = voicePackProgress(container_);
    auto* card = new QWidget;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(styledLabel(text(QString::fromLatin1(texts.title)), AppTextStyle::titleSmall));
    layout->addWidget(styledLabel(text(QString::fromLatin1(texts.description)), AppTextStyle::bodyMedium));
    layout->addWidget(styledLabel(text(QStringLiteral("runtimeHint")), AppTextStyle::bodySmall));

    // The click handlers need a copy: pack refers to an element of the caller's loop and is gone
    // by the time a button is pressed.
    const QString packId = pack.id;
    // Progress is shared by all packs, so the active id decides which card shows it. The other
    // cards only see that the store is busy and disable their buttons.
    if (store.busy && store.activePackId == pack.id) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("voice-pack-progress"));
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        if (store.installing) {
            bar->setRange(0, 0);
        } else {
            // A thousand steps let the bar move more finely than the percentage beside it: 0.426
            // sets 426 while the text says 43%.
            bar->setRange(0, 1000);
            bar->setValue(int(std::lround(store.progress * 1000)));
        }
        layout->addWidget(bar);
        // The percentage belongs to the two download phases only. Installing has no measured
        // progress, which matches the busy bar above.
        const QString phase = store.installing ? text(QStringLiteral("installing"))
                                               : text(store.preparingRuntime ? QStringLiteral("downloadingRuntime")
                                                                             : QStringLiteral("downloading")) +
                                                     QLatin1Char(' ') + percentText(store.progress);
        auto* status = new QHBoxLayout;
        status->addWidget(styledLabel(phase, AppTextStyle::bodySmall, QStringLiteral("voice-pack-status")), 1);
        auto* cancel = new QPushButton(text(QStringLiteral("cancelDownload")));
        cancel->setObjectName(QStringLiteral("voice-pack-cancel"));
        cancel->setFlat(true);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelVoicePackDownload(container_); });
        status->addWidget(cancel);
        layout->addLayout(status);
    } else if (installed.contains(pack.id)) {
        auto* row = new QHBoxLayout;
        auto* chip = iconButton(this, doneIcon, text(QStringLiteral("installed")), QStringLiteral("voice-pack-installed"));
        // Built as a button for its looks only; it is a label and has no click handler.
        chip->setEnabled(false);
        row->addWidget(chip);
        row->addStretch(1);
        auto* remove = new QPushButton(text(QStringLiteral("deletePack")));
        remove->setObjectName(QStringLiteral("voice-pack-delete"));
        remove->setFlat(true);
        remove->setEnabled(!store.busy);
        connect(remove, &QPushButton::clicked, this, [this, packId] { tasks_.start(removePack(packId)); });
        row->addWidget(remove);
        layout->addLayout(row);
    } else {
        auto* download = iconButton(this, downloadIcon, text(QString::fromLatin1(texts.download)),
                                    QStringLiteral("voice-pack-download"));
        download->setProperty("buttonRole", QStringLiteral("filled"));
        // Needs read-aloud on, no other pack in work, and a pack that can be downloaded at all.
        // The last case is explained to the user by the line added below.
        download->setEnabled(on && !store.busy && pack.downloadable);
        connect(download, &QPushButton::clicked, this, [this, packId] { tasks_.start(downloadPack(packId)); });
        layout->addWidget(download, 0, Qt::AlignLeft);
        if (!pack.downloadable) {
            layout->addWidget(styledLabel(text(QStringLiteral("notPinned")), AppTextStyle::bodySmall,
                                          QStringLiteral("voice-pack-not-pinned")));
        }
    }
    layout->addWidget(styledLabel(text(QString::fromLatin1(texts.hint)), AppTextStyle::bodySmall));
    auto* links = new QHBoxLayout;
    auto* source = new QPushButton(text(QStringLiteral("source")));
    source->setObjectName(QStringLiteral("voice-pack-source"));
    source->setFlat(true);
    // Copied for the same reason as the pack id: the handlers run after the reference has ended.
    const QString sourceUrl = pack.sourceUrl;
    const QString licenseUrl = pack.licenseUrl;
    connect(source, &QPushButton::clicked, this, [this, sourceUrl] { openLink(sourceUrl); });
    auto* license = new QPushButton(text(QString::fromLatin1(texts.license)));
    license->setObjectName(QStringLiteral("voice-pack-license"));
    license->setFlat(true);
    connect(license, &QPushButton::clicked, this, [this, licenseUrl] { openLink(licenseUrl); });
    links->addWidget(source);
    links->addWidget(license);
    links->addStretch(1);
    layout->addLayout(links);
    return settingsPanel({card}, 20, QStringLiteral("voice-pack-") + pack.id);
}

// Stops any speech, writes the change and returns whether it was stored. Returns false without
// writing if the page disappears while speech is stopping. A failed write is reported here, so
// callers need no message of their own.
QCoro::Task<bool> ReadAloudSettingsPage::save(ReadAloudPreferencesController::Update change) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    // Speech is ended before the update, so nothing goes on speaking with the voice or speed that
    // is being replaced.
    auto stopping = container->read(readAloudControllerProvider)->stop();
    co_await std::move(stopping);
    if (!self) {
        co_return false;
    }
    auto saving = container->read(readAloudPreferencesProvider)->update(std::move(change));
    const bool saved = co_await std::move(saving);
    if (self && !saved) {
        self->showMessage(QStringLiteral("saveFailed"));
    }
    co_return saved;
}

// Speech has to be stopped before the plugin is switched off; switching it on needs no such step.
// If the page goes away during the stop, the plugin is left as it was.
QCoro::Task<> ReadAloudSettingsPage::togglePlugin(bool enabled) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    if (!enabled) {
        auto stopping = stopReadAloudForDisable(*container);
        co_await std::move(stopping);
        if (!self) {
            co_return;
        }
    }
    auto toggling = container->read(pluginControllerProvider)->togglePlugin(plugin_ids::readAloud, enabled);
    const bool saved = co_await std::move(toggling);
    if (self) {
        if (!saved) {
            self->showMessage(QStringLiteral("saveFailed"));
        }
        // Also done after a failed save, so the switch returns to the stored state instead of
        // staying where the user moved it.
        self->scheduleRebuild();
    }
}

// Switching off happens at once, after cancelling a download that may be running for the engine.
// Switching on first asks the user to accept the performance note.
QCoro::Task<> ReadAloudSettingsPage::toggleOffline(bool enabled) {
    const auto self = guardOf(this);
    if (!enabled) {
        cancelVoicePackDownload(container_);
        auto saving = save({.offlineEnabled = false});
        co_await std::move(saving);
        co_return;
    }
    auto asking = showAppAnchoredDialog(this, [this] {
        auto* content = styledLabel(text(QStringLiteral("offlinePerformance")), AppTextStyle::bodyMedium,
                                    QStringLiteral("read-aloud-offline-text"));
        auto* cancel = new QPushButton(text(QStringLiteral("cancel")));
        cancel->setObjectName(QStringLiteral("read-aloud-offline-cancel"));
        cancel->setFlat(true);
        auto* confirm = new QPushButton(text(QStringLiteral("confirmOffline")));
        confirm->setObjectName(QStringLiteral("read-aloud-offline-confirm"));
        confirm->setDefault(true);
        confirm->setProperty("buttonRole", QStringLiteral("filled"));
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(text(QStringLiteral("enableOfflineTitle")));
        params.content = content;
        params.actions = {cancel, confirm};
        params.scrollable = true;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("read-aloud-offline-dialog"));
        // The two buttons close the dialog with false or true, and that value is the answer
        // awaited below.
        connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    // A dialog closed without an answer counts as a no. Read-aloud is checked again because it may
    // have been switched off while the dialog was open.
    if (!self || !answer || !answer->toBool() || !self->container_.read(readAloudEnabledProvider)->state()) {
        co_return;
    }
    auto saving = self->save({.offlineEnabled = true});
    co_await std::move(saving);
}

// Lets the user pick a voice by name, stores its key and prepares a downloaded voice for use. The
// dialog returns a row index, not a voice.
QCoro::Task<> ReadAloudSettingsPage::chooseVoice() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const ReadAloudPreferences preferences = container->read(readAloudPreferencesProvider)->state();
    // This reference into the provider's state is used only before the first wait. The dialog and
    // the code after it work on offered, a copy, so the index still means the same voice if the
    // list changes meanwhile.
    const auto& voices = container->read(readAloudVoicesProvider)->state();
    const ReadAloudVoiceList offered =
        offeredVoices(voices.hasValue() ? voices.value() : ReadAloudVoiceList{}, preferences,
                      container->read(localeProvider)->state(), readAloudSystemLocale());
    const auto selected = *container->read(readAloudSelectedVoiceProvider);
    auto choosing = showAppAnchoredDialog(this, [this, offered, selected] {
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        // The rows are created before the dialog that they close, so they share this slot, which
        // is filled in once the dialog exists. It lives on the heap because the clicks come after
        // this function has returned.
        auto* dialogSlot = new QPointer<QWidget>;
        for (qsizetype i = 0; i < offered.size(); ++i) {
            const ReadAloudVoiceInfo& voice = offered[i];
            const bool chosen = selected && selected->key() == voice.key();
            // Downloaded is tested first, so such a voice is labelled as offline whatever its
            // network flag says.
            const QString kind = voice.downloaded()         ? text(QStringLiteral("offlineVoice"))
                                 : voice.networkRequired ? text(QStringLiteral("networkVoice"))
                                                         : text(QStringLiteral("systemVoice"));
            auto* row = new QPushButton(voice.displayName() + QLatin1Char('\n') + voice.locale + QStringLiteral(" · ") + kind);
            row->setObjectName(QStringLiteral("read-aloud-voice-option"));
            row->setProperty("voiceKey", voice.key());
            row->setIcon(verdaneGlyphIcon(chosen ? checkedIcon : uncheckedIcon, AppTheme::of(this)->scheme.primary, 22));
            row->setFlat(true);
            row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; }"));
            connect(row, &QPushButton::clicked, row, [dialogSlot, i] {
                if (*dialogSlot) {
                    closeAppDialog(*dialogSlot, int(i));
                }
            });
            rows->addWidget(row);
        }
        // The dialog's own content area scrolls the rows: it measures them as
        // they are shown, and it is held within the window's height.
        list->setMinimumWidth(420);
        AppAdaptiveAlertDialogParams params;
        params.title = AppDialogTitle(text(QStringLiteral("chooseVoice")));
        params.content = list;
        params.scrollable = true;
        params.maxWidth = 460;
        auto* dialog = new AppAdaptiveAlertDialog(std::move(params));
        dialog->setObjectName(QStringLiteral("read-aloud-voice-chooser"));
        *dialogSlot = dialog;
        // The slot belongs to the dialog from here on and is released together with it.
        connect(dialog, &QObject::destroyed, [dialogSlot] { delete dialogSlot; });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(choosing);
    if (!self || !answer) {
        co_return;
    }
    const qsizetype index = answer->toInt();
    // Guards the list access: an answer that is no valid row, such as -1 or one equal to the
    // list's size, leaves the selection alone.
    if (index < 0 || index >= offered.size()) {
        co_return;
    }
    const ReadAloudVoiceInfo voice = offered[index];
    auto saving = self->save({.selectedVoiceId = voice.key()});
    co_await std::move(saving);
    if (!self) {
        co_return;
    }
    // Loads the voice ahead of its first use, but only if the stored selection is really this one.
    // The save may have failed, or another choice may have replaced it during the wait.
    if (voice.downloaded() && container->read(readAloudPreferencesProvider)->state().selectedVoiceId == voice.key()) {
        auto preloading = preloadReadAloudVoice(*container, voice);
        co_await std::move(preloading);
    }
}

// Starts the sample, or stops it if this page's sample is already playing, since the controller's
// toggle gets the same owner each time.
QCoro::Task<> ReadAloudSettingsPage::preview() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    const auto selected = *container->read(readAloudSelectedVoiceProvider);
    const auto controller = container->read(readAloudControllerProvider);
    auto toggling = controller->toggle(container->read(localeProvider)->state(), &previewOwner_,
                                       container->read(readAloudPreferencesProvider)->state(),
                                       text(sampleKey(selected)));
    const std::optional<ReadAloudFailure> failure = co_await std::move(toggling);
    if (self && failure) {
        self->showMessage(*failure == ReadAloudFailure::voiceUnavailable ? QStringLiteral("unavailable")
                                                                        : QStringLiteral("failed"));
    }
}

// Downloads a pack and reports a failure. The progress is not handled here: it reaches the card
// through the listener set up in the constructor.
QCoro::Task<> ReadAloudSettingsPage::downloadPack(QString packId) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    // Read again at the click, because the card shows the state of the last rebuild and a setting
    // may have changed since.
    if (!container->read(readAloudEnabledProvider)->state() ||
        !container->read(readAloudPreferencesProvider)->state().offlineEnabled) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto downloading = downloadVoicePack(*container, packId);
        co_await std::move(downloading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A download that the user cancelled also ends with an exception, but it is no failure to
    // report.
    if (self && failure && !isCancelledDownload(failure)) {
        self->showMessage(QStringLiteral("downloadFailed"));
    }
}

// Takes a pack out of use before it is deleted: speech is stopped, a selection from this pack is
// cleared, and only then are its files removed.
QCoro::Task<> ReadAloudSettingsPage::removePack(QString packId) {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    // Noted before the first wait, so the test below uses the selection as it was when the user
    // pressed delete.
    const std::optional<QString> noted = container->read(readAloudPreferencesProvider)->state().selectedVoiceId;
    auto stopping = container->read(readAloudControllerProvider)->stop();
    co_await std::move(stopping);
    if (!self) {
        co_return;
    }
    // Stays empty if no card has this id. The test for an empty prefix below matters then, because
    // every string starts with an empty one and any selected voice would be cleared.
    QString prefix;
    for (const VoicePackCard& card : voicePackCards(*container)) {
        if (card.id == packId) {
            prefix = card.voicePrefix;
        }
    }
    if (noted && !prefix.isEmpty() && noted->startsWith(prefix)) {
        auto clearing = self->save({.clearSelection = true});
        co_await std::move(clearing);
        if (!self) {
            co_return;
        }
    }
    try {
        auto removing = removeVoicePack(*container, packId);
        co_await std::move(removing);
    } catch (...) {
        // The exception ends here; the user sees a message if the page is still there.
        if (self) {
            self->showMessage(QStringLiteral("removeFailed"));
        }
    }
}

}  // namespace verdane
