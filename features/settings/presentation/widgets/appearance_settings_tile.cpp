/*
 * Shows the current theme preset as a settings row and lets the user change it in a dialog of
 * preset tiles. Clicking a tile runs choose(), which asks the shared AppThemeController for the
 * change. The controller's notification then updates two places: the row rewrites its subtitle,
 * and ThemePresetChoices replaces its tiles, now in the new preset's colours. Choosing does not
 * close the dialog, so presets can be tried one after another until the confirm button closes it.
 */
#include "features/settings/presentation/widgets/appearance_settings_tile.h"

#include "core/di/provider.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_shapes.h"
#include "core/theme/app_theme_controller.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"
#include "features/settings/presentation/widgets/theme_preset_texts.h"
#include "features/settings/presentation/widgets/theme_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon paletteIcon{0xE40A};
constexpr VerdaneIcon checkCircleIcon{0xF0BE};
constexpr VerdaneIcon emptyCircleIcon{0xE836};

// One preset: its preview, name and description, and the mark of the current one.
class ThemePresetTile : public QWidget {
public:
    // `scheme`: the colours of the preset that is current, which the dialog shows itself in.
    ThemePresetTile(AppThemePreset preset, bool current, const AppLocalizations& texts, const AppColorScheme& scheme,
                    std::function<void()> choose)
        : preset_(preset), current_(current), choose_(std::move(choose)) {
        setObjectName(QStringLiteral("theme-preset-") + storageValue(preset));
        setProperty("current", current);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        // The right margin of 48 keeps the text clear of the mark that paintEvent() draws there:
        // 12 of gap, 24 of icon and 12 to the edge.
        row->setContentsMargins(12, 12, 48, 12);
        row->setSpacing(14);
        row->addWidget(new ThemePreview(preset), 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        auto* name = new QLabel(themePresetName(texts, preset));
        name->setObjectName(QStringLiteral("theme-preset-name"));
        setAppTextStyle(name, AppTextStyle::titleSmall, {.weight = 700});
        setAppLabelColor(name, current ? scheme.onSecondaryContainer : scheme.onSurface);
        auto* description = new QLabel(themePresetDescription(texts, preset));
        description->setWordWrap(true);
        setAppTextStyle(description, AppTextStyle::bodySmall);
        setAppLabelColor(description, current ? scheme.onSecondaryContainer : scheme.onSurfaceVariant);
        column->addWidget(name);
        column->addWidget(description);
        row->addLayout(column, 1);
        // Has to follow addLayout(), which makes the labels children of this tile; before that
        // findChildren() would miss them. With the labels transparent to the mouse, a click on the
        // text lands on the tile itself.
        for (QLabel* label : findChildren<QLabel*>()) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    bool current() const { return current_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acts on release and only inside the tile, so a press can be called off by sliding away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && choose_) {
            choose_();
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto theme = AppTheme::of(this);
        const AppColorScheme& s = theme->scheme;
        // Pulled in by 1 on each side to leave room for the outline: a pen 1.5 wide reaches 0.75
        // beyond the path and would be clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The liquid look tells the tiles apart by fill alone and has no outline. The other look
        // outlines every tile and fills only the current one.
        if (theme->liquid()) {
            const QPainterPath shape = superellipseRect(box, AppCornerRadii::all(20));
            QColor fill = current_ ? s.secondaryContainer : s.surfaceContainerHigh;
            fill.setAlphaF(current_ ? 0.86 : 0.78);
            p.fillPath(shape, fill);
        } else {
            QPainterPath shape;
            shape.addRoundedRect(box, 18, 18);
            if (current_) {
                p.fillPath(shape, s.secondaryContainer);
            }
            p.strokePath(shape, current_ ? QPen(s.primary, 1.5) : QPen(s.outlineVariant, 1));
        }
        if (underMouse() && !current_) {
            p.fillPath(theme->cornerShape(box, 18), theme->hoverColor);
        }
        // Placed from the right edge: in a tile 300 wide the icon runs from 264 to 288, and the
        // text column ends at 252.
        paintVerdaneIcon(p, QRectF(width() - 12 - 24, (height() - 24) / 2.0, 24, 24),
                         current_ ? checkCircleIcon : emptyCircleIcon, 24,
                         current_ ? s.primary : s.onSurfaceVariant);
    }

private:
    AppThemePreset preset_;
    bool current_;
    std::function<void()> choose_;
};

}  // namespace

// The preset provider is read twice because the base class needs the subtitle before controller_
// is initialised. The tap handler may capture this so early, since it uses tasks_ only when it is
// called.
AppearanceSettingsTile::AppearanceSettingsTile(ProviderContainer& container, const AppLocalizations& texts,
                                               QWidget* parent)
    : SettingsActionTile(
          paletteIcon, texts.pick(QStringLiteral("界面主题"), QStringLiteral("介面主題"), QStringLiteral("Appearance")),
          themePresetName(texts, container.read(appThemePresetProvider)->state()),
          [this] { tasks_.start(showAppearanceDialog()); }, parent),
      controller_(container.read(appThemePresetProvider)) {
    setObjectName(QStringLiteral("settings-appearance-entry"));
    // Looks the texts up again instead of capturing the constructor's reference, which may no
    // longer be valid when a preset changes.
    controller_->listen(this, [this](const AppThemePreset& preset) {
        subtitleLabel()->setText(themePresetName(AppLocalizations::of(this), preset));
    });
}

QCoro::Task<> AppearanceSettingsTile::showAppearanceDialog() {
    const auto controller = controller_;
    const AppLocalizations texts = AppLocalizations::of(this);
    // The builder owns copies of what it needs and watches the tile through a QPointer. If the
    // tile is gone when the builder runs, the context passed on is null.
    AppDialogBuilder builder = [controller, texts, context = QPointer<QWidget>(this)]() {
        return buildAppearanceDialog(controller, texts, context);
    };
    auto showing = showAppAnchoredDialog(this, std::move(builder), {.anchor = this});
    co_await std::move(showing);
}

ThemePresetChoices::ThemePresetChoices(std::shared_ptr<AppThemeController> controller, AppLocalizations texts,
                                       QLabel* title, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), texts_(std::move(texts)), title_(title) {
    setObjectName(QStringLiteral("theme-preset-choices"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Every preset change rebuilds the whole list, so the old and the new current tile both get
    // the right mark and colours.
    controller_->listen(this, [this](const AppThemePreset&) { build(); });
    build();
}

// Can run in the middle of a tile's own click, by way of choose() and the controller's
// notification. For that reason the old tiles are not deleted on the spot.
void ThemePresetChoices::build() {
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so without hiding them the old tiles would
            // still be seen among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // Frees only the layout's entry; takeAt() hands that over to the caller, and the widget is
        // dealt with separately.
        delete item;
    }
    // In the chosen preset's colours at once: the app re-themes after its own listener has run.
    const AppThemePreset current = controller_->state();
    const AppColorScheme scheme = AppThemeFactory::build(current)->scheme;
    if (title_) {
        setAppLabelColor(title_, scheme.onSurface);
    }
    for (const AppThemePresetInfo& info : appThemePresets()) {
        const AppThemePreset preset = info.preset;
        auto* tile = new ThemePresetTile(preset, preset == current, texts_, scheme,
                                         [this, preset] { tasks_.start(choose(preset)); });
        layout()->addWidget(tile);
        // A tile added to a list already on screen does not appear at once by itself. On the first
        // build the list is still hidden, and showing it later brings the tiles along.
        if (isVisible()) {
            tile->show();
        }
    }
}

// The dialog may be closed while the change is being stored. The local copy keeps the controller
// alive until then, and the guard tells whether this widget still exists.
QCoro::Task<> ThemePresetChoices::choose(AppThemePreset preset) {
    const auto self = guardOf(this);
    const auto controller = controller_;
    bool failed = false;
    // Covers both an exception from the call itself and one that arrives through the await. Its
    // type does not matter; it only sets the flag.
    try {
        auto changing = controller->changePreset(preset);
        co_await std::move(changing);
    } catch (...) {
        failed = true;
    }
    if (failed && self) {
        showSettingSaveFailed(self.get());
    }
}

QWidget* buildAppearanceDialog(std::shared_ptr<AppThemeController> controller, const AppLocalizations& texts,
                               QWidget* context) {
    auto* title = new QLabel(texts.pick(QStringLiteral("选择界面主题"), QStringLiteral("選擇介面主題"),
                                        QStringLiteral("Choose Appearance")));
    title->setWordWrap(true);
    // Gets the title label too, so that build() can recolour it along with the tiles.
    auto* choices = new ThemePresetChoices(std::move(controller), texts, title);
    choices->setMaximumWidth(560);
    auto* confirm = new QPushButton(texts.pick(QStringLiteral("确认"), QStringLiteral("確認"), QStringLiteral("Confirm")));
    confirm->setObjectName(QStringLiteral("appearance-theme-confirm"));
    // The maximum width of 592 is the list's 560 plus the content padding of 16 on the left and on
    // the right.
    auto* dialog = new AppAdaptiveAlertDialog({.title = AppDialogTitle(title),
                                               .content = choices,
                                               .actions = {confirm},
                                               .contentPadding = QMargins(16, 12, 16, 8),
                                               .insetPadding = QMargins(40, 24, 40, 24),
                                               .maxWidth = 592,
                                               .scrollable = true},
                                              context);
    dialog->setObjectName(QStringLiteral("appearance-theme-dialog"));
    // The preset was already applied when its tile was clicked, so this button only closes the
    // dialog.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
    return dialog;
}

}  // namespace verdane
