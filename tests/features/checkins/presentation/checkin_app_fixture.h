#pragma once
// The running app's window over the test service, signed in as "u1": opens
// routes, finds the shown page and saves pictures of the window (with a
// dialog shown over it) to build/gallery. With `manualCheckinTimers` the check-in pages' timers wait
// for the test to move their clock.
#include "app/app_router_provider.h"
#include "app/app_start_values.h"
#include "app/my_app.h"
#include "core/navigation/app_router.h"
#include "core/storage/preferences_store.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/checkins/application/checkin_editor_providers.h"
#include "tests/support/gallery.h"
#include "tests/support/manual_timers.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane::test {

class CheckinAppFixture : public SignedInAppTest {
protected:
    std::unique_ptr<MyApp> root;
    std::shared_ptr<ManualTimers> checkinTimers = std::make_shared<ManualTimers>();
    bool manualCheckinTimers = false;

    void show(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {1000, 860}) {
        root.reset();
        {
            auto preferences = await(PreferencesStore::open());
            await(preferences->setString(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19")));
        }
        SignedInAppOptions options{.signIn = QStringLiteral("u1"),
                                   .startValues = [preset](AppStartValues& values) { values.preset = preset; }};
        if (manualCheckinTimers) {
            options.overrides.push_back(checkinTimersProvider.overrideWithValue(std::shared_ptr<OneShotTimers>(checkinTimers)));
        }
        openApp(std::move(options));
        root = std::make_unique<MyApp>(container(), LegalDocumentOpeners{});
        root->resize(size);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        ASSERT_TRUE(viewsSettled());
    }
    // A new installation over a reset service, for the next row of a table.
    void startOver() {
        root.reset();
        SetUp();
        checkinTimers = std::make_shared<ManualTimers>();
    }
    void TearDown() override {
        root.reset();
        SignedInAppTest::TearDown();
    }
    template <typename Page>
    Page* go(const QString& path) {
        container().read(goRouterProvider)->go(path);
        EXPECT_TRUE(viewsSettled());
        Page* page = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (page = root->findChild<Page*>()) != nullptr && page->isVisible(); }))
            << path.toStdString();
        EXPECT_TRUE(viewsSettled());
        return page;
    }
    // The shown widget of that type and name inside `in`, waiting until there is one.
    template <typename W = QWidget>
    W* shownChild(QWidget* in, const QString& name) {
        W* found = nullptr;
        const bool shown = spinUntil([&] {
            found = nullptr;
            for (W* each : in->findChildren<W*>(name)) {
                if (each->isVisible()) {
                    found = each;
                }
            }
            return found != nullptr;
        });
        EXPECT_TRUE(shown) << name.toStdString();
        return found;
    }
    // The texts of the snack bars shown in the window.
    QStringList snackBarTexts() const {
        QStringList texts;
        for (const RefreshSnackBar* bar : root->findChildren<RefreshSnackBar*>()) {
            texts.append(bar->text());
        }
        return texts;
    }
    void picture(const QString& name) {
        ASSERT_TRUE(viewsSettled());
        const QString folder = galleryFolder();
        ASSERT_FALSE(folder.isEmpty());
        // A shown dialog is a window of its own over the app's.
        QImage composed = root->grab().toImage();
        if (AppDialogRoute* route = shownRoute()) {
            QPainter painter(&composed);
            painter.drawImage(QPoint(0, 0), route->grab().toImage());
        }
        EXPECT_TRUE(composed.save(folder + QStringLiteral("/checkins-") + name + QStringLiteral(".png")));
    }
};

}  // namespace verdane::test
