/*
 * Shows the stored text preferences as controls and writes changes back through the shared
 * controller. Each build makes the controls afresh from the controller's state, and each state
 * change schedules another build. Dragging the slider takes a shorter path: drag() keeps the scale
 * in draggedScale_, and showScale() updates just the percent label and the preview. Releasing it
 * runs save(), which waits for the controller, drops the dragged value and schedules a rebuild.
 * percent_ and preview_ belong to the latest build, so showScale() checks them before use.
 */
#include "features/settings/presentation/pages/text_settings_page.h"

#include "core/localization/app_localizations.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_track_slider.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {

constexpr VerdaneIcon restartIcon{0xF053};

// The system choice leaves the switch and takes the weight of the body style, so the preview then
// looks like ordinary body text.
int weightOf(AppTextWeight weight) {
    switch (weight) {
        case AppTextWeight::regular:
            return QFont::Normal;
        case AppTextWeight::bold:
            return QFont::Bold;
        case AppTextWeight::system:
            break;
    }
    return appTextStyleMetrics(AppTextStyle::bodyLarge).weight;
}

// These names do two jobs: they are the lookup keys for the chip labels and the tails of the
// object names, so bold gives "text-weight-bold". Renaming one changes both.
QString weightName(AppTextWeight weight) {
    switch (weight) {
        case AppTextWeight::regular:
            return QStringLiteral("regular");
        case AppTextWeight::bold:
            return QStringLiteral("bold");
        case AppTextWeight::system:
            break;
    }
    return QStringLiteral("system");
}

QWidget* panelOf(QWidget* content, const QString& key = {}) {
    auto* panel = new AppAdaptiveContentPanel(content, {.padding = QMargins(16, 12, 16, 16),
                                                        .radii = AppCornerRadii::all(20)});
    if (!key.isEmpty()) {
        panel->setObjectName(key);
    }
    return panel;
}

// A choice chip: outlined, filled with the secondary container when selected.
QPushButton* choiceChip(const QString& label, const QString& key, bool selected, bool enabled, const QWidget* context) {
    auto* chip = new QPushButton(label);
    chip->setObjectName(key);
    // A click flips the chip's own checked state straight away, even on the chip that was already
    // selected. The rebuild scheduled at the end of save() sets the checked state from the stored
    // weight again.
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setEnabled(enabled);
    chip->setCursor(Qt::PointingHandCursor);
    setAppTextStyle(chip, AppTextStyle::labelLarge);
    const AppColorScheme& s = AppTheme::of(context)->scheme;
    // The key goes into the selector as an id, so the rules touch this chip alone and the key has
    // to be a valid style sheet name. The disabled colour is written as HexArgb because the plain
    // name() leaves out the alpha.
    chip->setStyleSheet(
        QStringLiteral("QPushButton#%1 { border: 1px solid %2; border-radius: 8px; padding: 0px 14px; margin: 0px; min-height: 32px;"
                       " max-height: 32px;"
                       " background: transparent; color: %3; }"
                       "QPushButton#%1:checked { background: %4; color: %5; border-color: %4; }"
                       "QPushButton#%1:disabled { color: %6; }")
            .arg(key, s.outline.name(), s.onSurfaceVariant.name(), s.secondaryContainer.name(),
                 s.onSecondaryContainer.name(), withAlpha(s.onSurface, 0.38).name(QColor::HexArgb)));
    return chip;
}

}  // namespace

TextSettingsPage::TextSettingsPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent), controller_(container.read(appTextPreferencesProvider)) {
    setObjectName(QStringLiteral("text-settings-page"));
    // Registered with this page as the listener's context. The handler ignores the value it is
    // given, since the next build reads the controller's state itself.
    controller_->listen(this, [this](const AppTextPreferences&) { scheduleRebuild(); });
    buildNow();
}

QString TextSettingsPage::title() const {
    return textPreferencesText(AppLocalizations::of(this), QStringLiteral("title"));
}

// The dragged value stays in force until save() has finished, so the label and the preview do not
// jump back to the old scale while the write is running.
double TextSettingsPage::shownScale() const { return draggedScale_.value_or(controller_->state().scale); }

// Rounded, not cut off: 1.15 * 100 comes out just below 115 in binary floating point, and
// truncation would show 114%.
QString TextSettingsPage::percentLabel(double scale) {
    return QString::number(std::lround(scale * 100)) + QLatin1Char('%');
}

void TextSettingsPage::buildBody(QVBoxLayout* column) {
    const AppLocalizations texts = AppLocalizations::of(this);
    auto text = [&texts](const char* key) { return textPreferencesText(texts, QString::fromLatin1(key)); };
    const AppTextPreferences preferences = controller_->state();
    // While a save is running the controls are built disabled, so the user cannot start a second
    // one on top of it.
    const bool enabled = !preferences.saving;

    auto* size = new QWidget;
    auto* sizeColumn = new QVBoxLayout(size);
    sizeColumn->setContentsMargins(0, 0, 0, 0);
    sizeColumn->setSpacing(8);
    sizeColumn->addWidget(settingsHeading(text("size")));
    // The switch passes a value for itself only; the empty optionals name no new scale or weight.
    // During a save it gets an empty callback in place of a disabled flag.
    auto* follow = new SettingsSwitchTile(
        {.title = text("followSystem"),
         .subtitle = text("systemHint"),
         .on = preferences.followSystem,
         .onChanged = enabled ? std::function<void(bool)>([this](bool on) { tasks_.start(save(on, {}, {})); })
                              : std::function<void(bool)>(),
         .key = QStringLiteral("text-follow-system")});
    follow->layout()->setContentsMargins(0, 4, 0, 4);
    sizeColumn->addWidget(follow);
    // The percent label and the slider exist only for a fixed scale. While the system size is
    // followed there is nothing to drag.
    if (!preferences.followSystem) {
        percent_ = new QLabel;
        percent_->setObjectName(QStringLiteral("text-size-percent"));
        percent_->setAlignment(Qt::AlignCenter);
        setAppTextStyle(percent_, AppTextStyle::titleMedium, {.weight = 600});
        sizeColumn->addWidget(percent_);
        auto* slider = new AppTrackSlider;
        slider->setObjectName(QStringLiteral("text-size-slider"));
        // The slider counts in whole tenths, so 9 to 18 stands for 0.9 to 1.8, and every reading
        // is divided by 10.0: position 13 is a scale of 1.3.
        slider->setRange(9, 18);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(1);
        // Set before the signals are connected; otherwise filling in the stored value would itself
        // count as a change and start a save. The value is rounded to the nearest step: a stored
        // 1.25 gives 12.5 and puts the handle on 13, while the label still says 125%.
        slider->setValue(int(std::lround(shownScale() * 10)));
        slider->setEnabled(enabled);
        const AppColorScheme& scheme = AppTheme::of(this)->scheme;
        slider->setStyleSheet(
            QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                           "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                           "QSlider::handle:horizontal { background: %2; width: 20px; margin: -8px 0; border-radius: 10px; }"
                           "QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled { background: %3; }")
                .arg(scheme.surfaceContainerHighest.name(), scheme.primary.name(),
                     withAlpha(scheme.onSurface, 0.38).name(QColor::HexArgb)));
        // Pressing and moving only preview the scale. Dragging from 10 to 14 updates the label and
        // the preview along the way and stores 1.4 once, on release.
        connect(slider, &QSlider::sliderPressed, this, [this, slider] { drag(slider->value() / 10.0); });
        connect(slider, &QSlider::sliderMoved, this, [this](int value) { drag(value / 10.0); });
        connect(slider, &QSlider::sliderReleased, this,
                [this, slider] { tasks_.start(save({}, slider->value() / 10.0, {})); });
        // This signal also fires for steps made while dragging, so the check leaves those to the
        // release handler. What passes is a change without the handle being down, such as an arrow
        // key, which has no release of its own to save it.
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            if (!slider->isSliderDown() && !slider->held()) {
                // Keys: at once, as a release.
                drag(value / 10.0);
                tasks_.start(save({}, value / 10.0, {}));
            }
        });
        sizeColumn->addWidget(slider);
        auto* ends = new QHBoxLayout;
        // These two texts spell out the ends of the slider's range, 9 and 18, and have to change
        // together with it.
        auto* low = new QLabel(QStringLiteral("90%"));
        auto* high = new QLabel(QStringLiteral("180%"));
        for (QLabel* end : {low, high}) {
            setAppTextStyle(end, AppTextStyle::bodySmall);
            setAppSecondaryText(end);
        }
        ends->addWidget(low);
        ends->addStretch(1);
        ends->addWidget(high);
        sizeColumn->addLayout(ends);
    } else {
        // Cleared by hand so that showScale() cannot write into a label left from an earlier
        // build.
        percent_ = nullptr;
    }
    column->addWidget(panelOf(size));
    column->addSpacing(12);

    auto* weight = new QWidget;
    auto* weightColumn = new QVBoxLayout(weight);
    weightColumn->setContentsMargins(0, 0, 0, 0);
    weightColumn->addWidget(settingsHeading(text("weight")));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const AppTextWeight choice : {AppTextWeight::system, AppTextWeight::regular, AppTextWeight::bold}) {
        const QString name = weightName(choice);
        auto* chip = choiceChip(textPreferencesText(texts, name), QStringLiteral("text-weight-") + name,
                                preferences.weight == choice, enabled, this);
        // The choice is captured by value, because the loop variable is gone when the click
        // arrives.
        connect(chip, &QPushButton::clicked, this, [this, choice] { tasks_.start(save({}, {}, choice)); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    weightColumn->addLayout(chips);
    column->addWidget(panelOf(weight));
    column->addSpacing(12);

    auto* preview = new QWidget;
    auto* previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->addWidget(settingsHeading(text("preview")));
    preview_ = new QLabel(text("previewText"));
    preview_->setObjectName(QStringLiteral("text-size-preview-text"));
    preview_->setWordWrap(true);
    previewColumn->addWidget(preview_);
    column->addWidget(panelOf(preview, QStringLiteral("text-size-preview")));
    column->addSpacing(12);

    column->addWidget(settingsNote(text("deviceHint")));
    auto* reset = new QPushButton(text("reset"));
    reset->setObjectName(QStringLiteral("text-settings-reset"));
    reset->setIcon(verdaneGlyphIcon(restartIcon.codePoint, AppTheme::of(this)->scheme.primary, 18));
    reset->setFlat(true);
    reset->setEnabled(enabled);
    reset->setCursor(Qt::PointingHandCursor);
    setAppTextStyle(reset, AppTextStyle::labelLarge);
    // Names all three values, so the scale and the weight go back as well and not just the switch.
    connect(reset, &QPushButton::clicked, this, [this] { tasks_.start(save(true, 1.0, AppTextWeight::system)); });
    auto* resetRow = new QHBoxLayout;
    resetRow->addWidget(reset);
    resetRow->addStretch(1);
    column->addLayout(resetRow);
    // Must come last: the percent label was made without text and the preview without its scaled
    // font, and this call fills in both.
    showScale();
}

// Changes only what is shown; nothing is stored until save() runs.
void TextSettingsPage::drag(double scale) {
    draggedScale_ = scale;
    showScale();
}

void TextSettingsPage::showScale() {
    const AppTextPreferences preferences = controller_->state();
    if (percent_) {
        percent_->setText(percentLabel(shownScale()));
    }
    if (preview_) {
        // The system's own size while following it; otherwise the shown scale.
        const double scale = preferences.followSystem ? 1.0 : shownScale();
        QFont font = preview_->font();
        // Pixel sizes are whole numbers, so the product is rounded: a size of 16 at a scale of 1.3
        // is 20.8 and becomes 21.
        font.setPixelSize(int(std::lround(appTextStyleMetrics(AppTextStyle::bodyLarge).size * scale)));
        font.setWeight(QFont::Weight(weightOf(preferences.weight)));
        preview_->setFont(font);
    }
}

// An empty optional means the caller has no new value for that setting. The page may be closed
// while the controller is still writing, so everything after the await depends on the guard.
QCoro::Task<> TextSettingsPage::save(std::optional<bool> followSystem, std::optional<double> scale,
                                     std::optional<AppTextWeight> weight) {
    const auto self = guardOf(this);
    // This copy lives in the coroutine and keeps the controller alive until the update ends, even
    // if the page and its own pointer are gone by then.
    const auto controller = controller_;
    auto updating = controller->update(followSystem, scale, weight);
    const bool saved = co_await std::move(updating);
    if (!self) {
        co_return;
    }
    // Dropped after success and failure alike, so shownScale() reads the controller again. After a
    // failed drag to 1.5, with the controller still at 1.2, the rebuilt slider stands at 12.
    draggedScale_.reset();
    if (!saved) {
        RefreshSnackBar::show(this, textPreferencesText(AppLocalizations::of(this), QStringLiteral("saveFailed")),
                              std::chrono::milliseconds(4000));
    }
    // The stored scale is back on the slider even when the value did not change.
    scheduleRebuild();
}

}  // namespace verdane
