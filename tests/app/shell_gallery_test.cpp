// Renders the consent page, the placeholder page and the main scaffold
// (compact and expanded, classic light and liquid-glass dark) to
// <build>/gallery/shell-*.png for a reviewer.
#include "app/app_router_provider.h"
#include "app/app_start_values.h"
#include "app/my_app.h"
#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/courses/application/courses_providers.h"
#include "features/main_scaffold/presentation/main_scaffold_page.h"
#include "features/profile/application/invitation_providers.h"
#include "features/profile/application/service_points_provider.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "tests/support/gallery.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// One picture. The name becomes part of the file name, and a name starting with "drawer" also gets
// the drawer opened. Without consent the path is empty and no navigation takes place, so the
// notice is drawn. The locale is a language with an optional country after an underscore.
struct Shot {
    const char* name;
    AppThemePreset preset;
    bool consent;
    const char* path;
    QSize window;
    const char* locale;
};

using ShellGalleryTest = test::SignedInAppTest;

// What a page at `path` reads has come in, so that its picture shows what was
// read rather than whichever reads had answered by then; true for pages that
// read nothing they show.
bool readsSettled(ProviderContainer& container, const QString& path) {
    if (path == QLatin1String("/verdane")) {
        // The first page of actions and the sync behind it, which ends the loading placeholder.
        const VerdaneState& state = container.read(verdaneControllerProvider)->state();
        return !state.isLoadingActions && !state.isSyncingInBackground;
    }
    if (path == QLatin1String("/profile")) {
        // The invitation code and the service points the profile's tiles show.
        return !container.read(myInvitationCodeProvider)->state().isLoading() &&
               !container.read(servicePointsProvider)->state().isLoading();
    }
    if (path == QLatin1String("/practice/credits")) {
        // The courses and the credit summary of each one the overview shows.
        const AsyncValue<std::vector<Course>> courses = container.read(myCoursesProvider)->state();
        // A list that failed to load has no value and stays unsettled, so the caller's limit of 8
        // seconds turns it into a test failure instead of a picture of a page without courses.
        if (courses.isLoading() || !courses.hasValue()) {
            return false;
        }
        for (const Course& course : *courses.valueOrNull()) {
            // A course that cannot be opened is passed over, so its credits are not asked for here
            // and cannot hold up the picture.
            if (course.canOpen() && container.read(courseCreditsProvider(course.id()))->state().isLoading()) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(ShellGalleryTest, RendersTheShellPages) {
    const QString folder = test::galleryFolder();
    // With an empty folder name the paths built below would begin at the root of the file system.
    ASSERT_FALSE(folder.isEmpty());
    const Shot shots[] = {
        {"consent-classic-light", AppThemePreset::classicLight, false, "", {900, 720}, "en"},
        {"consent-liquid-dark-zh", AppThemePreset::liquidGlassDark, false, "", {900, 720}, "zh_CN"},
        {"placeholder-compact-classic-light", AppThemePreset::classicLight, true, "/settings", {420, 760}, "en"},
        {"scaffold-compact-classic-light", AppThemePreset::classicLight, true, "/verdane", {420, 760}, "en"},
        {"scaffold-compact-liquid-dark", AppThemePreset::liquidGlassDark, true, "/inspirations", {420, 760}, "en"},
        {"scaffold-expanded-classic-light", AppThemePreset::classicLight, true, "/goals", {1280, 800}, "en"},
        {"scaffold-expanded-narrow-classic-light",
         AppThemePreset::classicLight,
         true,
         "/practice/credits",
         {960, 700},
         "zh_TW"},
        {"scaffold-expanded-liquid-dark", AppThemePreset::liquidGlassDark, true, "/inspirations", {1280, 800}, "en"},
        {"scaffold-expanded-narrow-liquid-dark", AppThemePreset::liquidGlassDark, true, "/profile", {960, 700}, "en"},
        {"drawer-classic-light", AppThemePreset::classicLight, true, "/goals", {420, 760}, "en"},
        {"drawer-liquid-dark", AppThemePreset::liquidGlassDark, true, "/goals", {420, 760}, "zh_CN"},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        // Needed for each shot: one without consent or without a country stores nothing under that
        // key, so a value left by the shot before it would show up in its picture.
        newInstallation();
        auto preferences = test::await(PreferencesStore::open());
        // zh_CN splits into zh and CN, stored under separate keys. en gives a single part and
        // leaves the country unset.
        const QStringList parts = QString::fromLatin1(shot.locale).split(QLatin1Char('_'));
        test::await(preferences->setString(QStringLiteral("language_code"), parts.value(0)));
        if (parts.size() > 1) {
            test::await(preferences->setString(QStringLiteral("country_code"), parts.value(1)));
        }
        if (shot.consent) {
            test::await(preferences->setString(QStringLiteral("privacy_notice_accepted_revision"),
                                               QStringLiteral("2026-10-19")));
        }
        // Comes after the preferences are written, because the application opened here takes its
        // language and consent from them. The preset is captured by value and put into the start
        // values.
        openApp({.signIn = QStringLiteral("u1"),
                 .startValues = [preset = shot.preset](AppStartValues& values) { values.preset = preset; }});
        // The this-> is required: the new variable's name is already in scope in its own
        // initializer and hides the function.
        ProviderContainer& container = this->container();
        {
            // Lives in a block of its own, so the window is gone before the next shot sets up
            // another installation and container.
            MyApp root(container, LegalDocumentOpeners{});
            root.resize(shot.window);
            root.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
            if (shot.consent) {
                container.read(goRouterProvider)->go(QString::fromLatin1(shot.path));
            }
            EXPECT_TRUE(test::viewsSettled());
            // The first settling lets the page be built and start its reads, this waits for the
            // answers, and the settling after it lets them be laid out. The shots of the notice
            // have an empty path, which matches no case in readsSettled(), so they pass at once.
            EXPECT_TRUE(test::spinUntil([&] { return readsSettled(container, QString::fromLatin1(shot.path)); }, 8000));
            EXPECT_TRUE(test::viewsSettled());
            if (QString::fromLatin1(shot.name).startsWith(QLatin1String("drawer"))) {
                // Opened after the page has settled, so the drawer lies over finished content, and
                // then given time to settle itself.
                root.findChild<MainScaffoldPage*>()->openDrawer();
                EXPECT_TRUE(test::viewsSettled());
            }
            const QString path = folder + QStringLiteral("/shell-") + QLatin1String(shot.name) + QStringLiteral(".png");
            // A picture that cannot be written ends the test. The failed waits above are only
            // recorded, so a page that did not settle still leaves a picture to look at.
            ASSERT_TRUE(root.grab().toImage().save(path)) << path.toStdString();
        }
    }
}

}  // namespace
}  // namespace verdane
