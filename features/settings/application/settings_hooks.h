#pragma once
// What the settings pages take from features that sit above them or have not
// joined yet. Each entry has a harmless default; the feature that provides
// the real thing overrides it when the app builds its container.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

// Builds a page that a settings page pushes; an empty builder stands for a
// page that is not available yet, and the app's placeholder page shows.
using SettingsPageBuilder = std::function<QWidget*(ProviderContainer&)>;
// The read-aloud settings page.
extern const Provider<SettingsPageBuilder> readAloudSettingsPageProvider;
// The practice calendar page.
extern const Provider<SettingsPageBuilder> practiceCalendarPageProvider;
// The automatic analysis preference page.
extern const Provider<SettingsPageBuilder> analysisPreferencePageProvider;
// The push settings page.
extern const Provider<SettingsPageBuilder> pushSettingsPageProvider;
// The business e-mail page.
extern const Provider<SettingsPageBuilder> businessEmailPageProvider;

// Before read-aloud is switched off: cancel a running voice-pack download,
// then stop what is being read. Nothing by default.
using ReadAloudStop = std::function<QCoro::Task<>(ProviderContainer&)>;
extern const Provider<ReadAloudStop> readAloudStopProvider;

// Opens the update page (with the minimum build a forced update names); by
// default the app's placeholder page is pushed.
using AppUpdatesOpener = std::function<QCoro::Task<>(QWidget* context, std::optional<int> minimumBuild)>;
extern const Provider<AppUpdatesOpener> openAppUpdatesProvider;
// Whether this installation can update itself from the website: none until
// known. Never by default.
extern const Provider<StateController<std::optional<bool>>> websiteUpdatesAllowedHookProvider;
// The installed version's name: the built-in version by default.
extern const Provider<StateController<std::optional<QString>>> appVersionNameProvider;

// Opens a web page in the external browser; false when the launcher refused.
using UrlLauncher = std::function<bool(const QUrl&)>;
extern const Provider<UrlLauncher> urlLauncherProvider;
// The product website: the web host of the built-in update manifest.
QUrl productWebsiteUrl();

}  // namespace verdane
