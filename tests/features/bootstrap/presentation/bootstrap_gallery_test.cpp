// Renders the start-up dialogs to <build>/gallery/bootstrap-*.png for a
// reviewer: an announcement and a forced update, in the light, dark and
// liquid-glass presets.
#include "core/theme/app_theme_surface.h"
#include "features/bootstrap/presentation/app_announcement_dialog.h"
#include "features/bootstrap/presentation/app_update_dialog.h"
#include "tests/support/async.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::spinUntil;

// Saves one picture of the window with the dialog over it. The 400 ms of event loop time come
// first so that the dialog is drawn as it settles, not as it begins to appear.
void shoot(QWidget& window, const QString& name) {
    spinUntil([] { return false; }, 400);
    QImage composed = window.grab().toImage();
    QPainter painter(&composed);
    // The dialog route is grabbed separately and painted from the top left corner, which puts it
    // in place only while it covers the window from that same corner.
    if (AppDialogRoute* route = test::shownRoute()) {
        painter.drawImage(QPoint(0, 0), route->grab().toImage());
    }
    // Painting on the image has to end before it is saved.
    painter.end();
    EXPECT_TRUE(composed.save(test::galleryFolder() + QStringLiteral("/bootstrap-") + name + QStringLiteral(".png")));
}

TEST(BootstrapGalleryTest, RendersTheAnnouncementAndTheForcedUpdate) {
    // With an empty folder the path would start at "/bootstrap-" and point to the root of the file
    // system, so the test stops here.
    ASSERT_FALSE(test::galleryFolder().isEmpty());
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "light"},
                                         std::pair{AppThemePreset::classicDark, "dark"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        // Gives names such as bootstrap-announcement-light.png, one pair of pictures for each
        // preset.
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        test::ThemedWindow window(preset, QSize(900, 640));
        auto* layout = new QVBoxLayout(&window.widget);
        // Without margins the backdrop reaches the window's edges, and the picture has no bare
        // border.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(new QWidget));

        // The task is kept while the dialog is open and awaited only after the dismissal below;
        // awaiting it here would wait for an answer nobody gives.
        auto announcing = showAppAnnouncementDialog(
            &window.widget, AppAnnouncement{QStringLiteral("n1"), QStringLiteral("Service maintenance tonight"),
                                            QStringLiteral("Verdane will be unavailable from 23:00 to 23:30 while we "
                                                           "upgrade the servers. Records you make meanwhile are kept "
                                                           "on this device and sent afterwards."),
                                            QStringLiteral("PUBLISHED")});
        ASSERT_TRUE(spinUntil([] { return test::shownRoute() != nullptr; }));
        shoot(window.widget, QStringLiteral("announcement") + tail);
        dismissAppDialog(test::shownRoute()->page());
        test::await(std::move(announcing));

        ClientVersionPolicy policy;
        policy.minimumBuildNumber = 9;
        policy.minimumVersion = QStringLiteral("1.9.0");
        policy.forceUpdate = true;
        // The two callbacks can stay empty because the update button is not pressed here. The
        // policy has no latest build, so 9 is the only build it names.
        auto prompting = showAppUpdateDialog(
            &window.widget, AppUpdateDialogOptions{.policy = policy,
                                                   .runtime = {QStringLiteral("WINDOWS"), QStringLiteral("1.0.0"), 1},
                                                   .target = QUrl(QStringLiteral("https://verdane.app/download")),
                                                   .force = true,
                                                   .openUpdates = {},
                                                   .launchUrl = {}});
        // The announcement's route may still be closing at this point, so a route being shown is
        // not enough: it must also not be on its way out.
        ASSERT_TRUE(spinUntil([] { return test::shownRoute() != nullptr && !test::shownRoute()->closing(); }));
        shoot(window.widget, QStringLiteral("forced-update") + tail);
        // A forced prompt offers no button for later, so the test closes it from code, with an
        // empty result, to let the task finish before the window goes.
        closeAppDialog(test::shownRoute()->page(), QVariant());
        test::await(std::move(prompting));
    }
}

}  // namespace
}  // namespace verdane
