#pragma once
// The appearance row of the personalization page: the current theme preset,
// and the dialog in which the user picks one of the four. A choice re-themes
// the app at once and is stored by the theme controller; the dialog stays
// open until "Confirm".
#include "core/localization/app_localizations.h"
#include "core/platform/owned_tasks.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/settings_action_tile.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>

#include <memory>

namespace verdane {

class AppThemeController;
class ProviderContainer;

class AppearanceSettingsTile : public SettingsActionTile {
    Q_OBJECT
public:
    // `texts`: the language of the page it is made for.
    AppearanceSettingsTile(ProviderContainer& container, const AppLocalizations& texts, QWidget* parent = nullptr);

    // Shows the dialog anchored at the row; completes when it is closed.
    QCoro::Task<> showAppearanceDialog();

private:
    std::shared_ptr<AppThemeController> controller_;
    OwnedTasks tasks_;
};

// The dialog's rows of the four presets, marking the current one and
// following it; a press on a row chooses its preset.
class ThemePresetChoices : public QWidget {
    Q_OBJECT
public:
    // `title`: the dialog's title, coloured with the rows.
    ThemePresetChoices(std::shared_ptr<AppThemeController> controller, AppLocalizations texts, QLabel* title = nullptr,
                       QWidget* parent = nullptr);

    // Makes `preset` current; a failed save (the previous preset back) shows the
    // save failure while the choices are still shown.
    QCoro::Task<> choose(AppThemePreset preset);

private:
    void build();

    std::shared_ptr<AppThemeController> controller_;
    AppLocalizations texts_;
    QPointer<QLabel> title_;
    OwnedTasks tasks_;
};

// The dialog itself, keyed "appearance-theme-dialog", in the language of
// `texts` and the look of `context`'s theme.
QWidget* buildAppearanceDialog(std::shared_ptr<AppThemeController> controller, const AppLocalizations& texts,
                               QWidget* context);

}  // namespace verdane
