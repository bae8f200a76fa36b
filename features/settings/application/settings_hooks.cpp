/*
 * Defines the default values behind the hooks that settings pages read from the container. Some
 * defaults are empty functions that a caller has to test before calling, others are working
 * fallbacks such as the placeholder update page and the system browser.
 */
#include "features/settings/application/settings_hooks.h"

#include "app_version.h"
#include "core/platform/api_config.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/feedback/app_placeholder_page.h"

#include <QDesktopServices>

namespace verdane {
namespace {

// Makes a provider whose value is an empty builder, so that a caller can test it and choose the
// placeholder page instead.
Provider<SettingsPageBuilder> pageHook(const char* name) {
    return Provider<SettingsPageBuilder>(QString::fromLatin1(name),
                                         [](Ref&) { return std::make_shared<SettingsPageBuilder>(); });
}

// Ignores the minimum build, as the placeholder has no use for it. The task finishes when the
// pushed page's own task does.
QCoro::Task<> openPlaceholderUpdates(QWidget* context, std::optional<int>) {
    auto showing = pushAppPage(context, new AppPlaceholderPage(true));
    co_await std::move(showing);
}

}  // namespace

const Provider<SettingsPageBuilder> readAloudSettingsPageProvider = pageHook("readAloudSettingsPageProvider");
const Provider<SettingsPageBuilder> practiceCalendarPageProvider = pageHook("practiceCalendarPageProvider");
const Provider<SettingsPageBuilder> analysisPreferencePageProvider = pageHook("analysisPreferencePageProvider");
const Provider<SettingsPageBuilder> pushSettingsPageProvider = pageHook("pushSettingsPageProvider");
const Provider<SettingsPageBuilder> businessEmailPageProvider = pageHook("businessEmailPageProvider");

// Empty by default, so calling it without a test would throw std::bad_function_call.
const Provider<ReadAloudStop> readAloudStopProvider{"readAloudStopProvider",
                                                    [](Ref&) { return std::make_shared<ReadAloudStop>(); }};

const Provider<AppUpdatesOpener> openAppUpdatesProvider{
    "openAppUpdatesProvider", [](Ref&) { return std::make_shared<AppUpdatesOpener>(openPlaceholderUpdates); }};

// Starts as a definite false rather than none, which would mean that the answer is still unknown.
const Provider<StateController<std::optional<bool>>> websiteUpdatesAllowedHookProvider =
    makeStateProvider<std::optional<bool>>(QStringLiteral("websiteUpdatesAllowedHookProvider"),
                                           [](Ref&) { return std::optional<bool>(false); });

const Provider<StateController<std::optional<QString>>> appVersionNameProvider =
    makeStateProvider<std::optional<QString>>(QStringLiteral("appVersionNameProvider"), [](Ref&) {
        const QString version = QString::fromLatin1(kAppVersion);
        // An empty version becomes none, so the about page can show its "Unknown" text instead of
        // a bare "v".
        return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
    });

const Provider<UrlLauncher> urlLauncherProvider{"urlLauncherProvider", [](Ref&) {
                                                    return std::make_shared<UrlLauncher>(
                                                        [](const QUrl& url) { return QDesktopServices::openUrl(url); });
                                                }};

// Resolving "/" keeps the scheme, host and port and replaces the path and query: a manifest at
// /a/b.json gives / on the same host.
QUrl productWebsiteUrl() { return ApiConfig::defaultUpdateManifestUrl().resolved(QUrl(QStringLiteral("/"))); }

}  // namespace verdane
