// Process entry of the desktop client.
#include "app/app_endpoint_options.h"
#include "app/app_main.h"
#include "core/icons/verdane_icons.h"
#include "core/platform/start_up_heap.h"
#include "core/widgets/automation/app_ui_probe.h"
#include "core/platform/local_notifications.h"
#include "runner/desktop_notifications.h"
#include "runner/features_channel.h"
#include "runner/updates_channel.h"

#include <QApplication>

#include <cstdio>
#include <sys/stat.h>

int main(int argc, char** argv) {
    ::umask(077);  // every file and folder the app makes, SQLite's too, is the user's alone
    verdane::reserveStartUpHeap();
    verdane::startLoadingFontConfiguration();
    QApplication application(argc, argv);
    // Qt builds its per-application standard paths from these two names, so they are set before
    // later code can ask for a folder.
    QApplication::setOrganizationName(QStringLiteral("Verdane"));
    QApplication::setApplicationName(QStringLiteral("Verdane"));
    const QStringList problems = verdane::applyEndpointOptions(QApplication::arguments());
    // A bad option ends the start with exit code 2 before any channel is installed; every problem
    // is printed, not just the first.
    if (!problems.isEmpty()) {
        for (const QString& problem : problems) {
            std::fprintf(stderr, "verdane_app: %s\n", qPrintable(problem));
        }
        return 2;
    }
    verdane::installFeaturesChannel();
    // The constructor already reads the schedule, subscribes on the bus and arms its timer, so it
    // comes after QApplication and the option check.
    verdane::installProcessLocalNotifications(std::make_shared<verdane::DesktopNotifications>());
    verdane::installUpdatesChannel();
    verdane::installAppUiProbeFromEnvironment();
    return verdane::runApplication(application);
}
