/*
 * Drives the update dialog directly, without a coordinator, by giving it callbacks that record
 * what it asked for. Awaiting openUpdate takes the same decision as the update button would: on
 * Windows it goes to the update page with a build number, and on iOS it launches the target
 * address if that is a web address. The remaining checks read the labels and buttons that the
 * policy and the force flag produce. Nothing outside the process is opened.
 */
#include "features/bootstrap/presentation/app_update_dialog.h"

#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Record of what a dialog requested. The callbacks keep a reference to it, so it must be declared
// before the dialog and outlive it.
struct Opened {
    std::vector<qint64> minimumBuilds;
    std::vector<QUrl> launched;
    // The answer the launch callback gives; setting it to false plays a system that refuses to
    // open the address.
    bool launchSucceeds = true;
};

// Builds options for a client at build 30, below both the minimum of 40 and the latest of 45, so
// it is clear from the recorded number which of the two was used.
AppUpdateDialogOptions optionsFor(Opened& opened, const char* platform, bool force, std::optional<QUrl> target) {
    ClientVersionPolicy policy;
    policy.minimumBuildNumber = 40;
    policy.latestBuildNumber = 45;
    AppUpdateDialogOptions options{.policy = policy,
                                   .runtime = {QString::fromLatin1(platform), QStringLiteral("1.0.0"), 30},
                                   .target = std::move(target),
                                   .force = force,
                                   .openUpdates = {},
                                   .launchUrl = {}};
    options.openUpdates = [&opened](QWidget*, qint64 minimumBuild) -> QCoro::Task<> {
        opened.minimumBuilds.push_back(minimumBuild);
        // The outer lambda is an ordinary function that records at once and then returns a task.
        // The coroutine inside captures nothing, since captures live in the lambda object and not
        // in the coroutine frame, whereas its parameter is copied into the frame.
        return [](qint64) -> QCoro::Task<> { co_return; }(minimumBuild);
    };
    options.launchUrl = [&opened](const QUrl& url) {
        opened.launched.push_back(url);
        return opened.launchSucceeds;
    };
    return options;
}

TEST(AppUpdateDialogTest, UpdateNowOpensTheUpdatePageWithTheDemandedBuildWhateverTheAddress) {
    test::ThemedWindow window(AppThemePreset::classicLight);
    for (const bool force : {true, false}) {
        Opened opened;
        AppUpdateDialog dialog(optionsFor(opened, "WINDOWS", force, std::nullopt), &window.widget);
        test::await(dialog.openUpdate());
        // A forced update demands the minimum, 40, and an optional one asks for the latest, 45.
        // The missing target address plays no part on Windows.
        EXPECT_EQ(opened.minimumBuilds, std::vector<qint64>{force ? 40 : 45}) << force;
        EXPECT_TRUE(opened.launched.empty());
        EXPECT_TRUE(dialog.errorText().isEmpty());
        EXPECT_FALSE(dialog.opening());
    }
}

TEST(AppUpdateDialogTest, ElsewhereOnlyWebAddressesAreLaunchedAndAFailedLaunchIsShown) {
    test::ThemedWindow window(AppThemePreset::classicLight);
    struct Case {
        const char* target;
        bool launches;
    };
    // The scheme decides: http and https reach the launch callback, while file and javascript
    // addresses are dropped before it.
    for (const Case& c : {Case{"https://verdane.app/download", true}, Case{"http://verdane.app/d", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}}) {
        Opened opened;
        AppUpdateDialog dialog(optionsFor(opened, "IOS", false, QUrl(QString::fromLatin1(c.target))), &window.widget);
        test::await(dialog.openUpdate());
        EXPECT_EQ(opened.launched.size(), c.launches ? 1u : 0u) << c.target;
        EXPECT_TRUE(opened.minimumBuilds.empty());
    }
    Opened refused;
    refused.launchSucceeds = false;
    AppUpdateDialog dialog(optionsFor(refused, "IOS", true, QUrl(QStringLiteral("https://verdane.app"))), &window.widget);
    test::await(dialog.openUpdate());
    EXPECT_EQ(dialog.errorText(),
              QStringLiteral("Unable to open the update page. Check your connection and try again."));
    // isVisibleTo asks whether the label would be seen if the dialog were shown, so the check
    // holds even though the dialog was not opened as a route.
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("app-update-dialog-error"))->isVisibleTo(&dialog));
}

TEST(AppUpdateDialogTest, TheTextsFollowTheForceFlagAndTheServicesMessage) {
    test::ThemedWindow window(AppThemePreset::classicLight);
    Opened opened;
    AppUpdateDialogOptions forced = optionsFor(opened, "WINDOWS", true, std::nullopt);
    AppUpdateDialog required(forced, &window.widget);
    EXPECT_EQ(required.params().title.text, QStringLiteral("Update required"));
    // The policy carries no message here, so the dialog's own text for a forced update is used.
    EXPECT_EQ(required.findChild<QLabel*>(QStringLiteral("app-update-dialog-message"))->text(),
              QStringLiteral("This version is no longer supported. Update to continue."));
    EXPECT_EQ(required.findChild<QPushButton*>(QStringLiteral("app-update-dialog-later")), nullptr);

    AppUpdateDialogOptions optional = optionsFor(opened, "WINDOWS", false, std::nullopt);
    // The spaces around the service's message are there to be trimmed; the label must hold only
    // "Faster sync".
    optional.policy.updateMessage = QStringLiteral("  Faster sync  ");
    optional.policy.latestVersion = QStringLiteral("1.4.5");
    AppUpdateDialog available(optional, &window.widget);
    EXPECT_EQ(available.params().title.text, QStringLiteral("Update available"));
    EXPECT_EQ(available.findChild<QLabel*>(QStringLiteral("app-update-dialog-message"))->text(),
              QStringLiteral("Faster sync"));
    EXPECT_EQ(available.findChild<QLabel*>(QStringLiteral("app-update-dialog-versions"))->text(),
              QStringLiteral("Current 1.0.0 (build 30)\nTarget 1.4.5 (build 45)"));
    EXPECT_NE(available.findChild<QPushButton*>(QStringLiteral("app-update-dialog-later")), nullptr);
}

}  // namespace
}  // namespace verdane
