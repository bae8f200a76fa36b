// Renders the update page to <build>/gallery/updates-*.png for a reviewer:
// an available update, a download under way, a paused download, a proved
// installer and a refused signature, in the light, dark and liquid-glass presets.
#include "tests/features/updates/presentation/update_page_fixture.h"
#include "tests/support/gallery.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::spinUntil;

// Every picture is taken from one container that outlives the page, so the state a preset leaves
// behind has to be put back before the next one. The signature failure comes from a real check,
// while the download phases are written straight into the controller.
class UpdateGalleryTest : public test::UpdatePageTest {
protected:
    void shoot(const QString& name) {
        // The predicate never holds, so this uses up its 200 ms and gives the page time to lay out
        // and paint the new state before the grab.
        spinUntil([] { return false; }, 200);
        EXPECT_TRUE(window_->widget.grab().save(test::galleryFolder() + QStringLiteral("/updates-") + name +
                                                QStringLiteral(".png")));
    }
};

TEST_F(UpdateGalleryTest, RendersTheUpdatePageInEachPhase) {
    ASSERT_FALSE(test::galleryFolder().isEmpty());
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "light"},
                                         std::pair{AppThemePreset::classicDark, "dark"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        // The pass before ended on a release signed with another key, which would fail the check
        // below.
        service().reset();
        publish(Json::array({test::windowsRelease(48'234'496)}));
        open(0, preset);
        ASSERT_TRUE(checked());
        shoot(QStringLiteral("available") + tail);

        const std::shared_ptr<UpdateController> controller = container().read(updateControllerProvider);
        UpdateState state = controller->state();
        state.phase = UpdatePhase::downloading;
        // 19 of 46 MiB, so the progress stands at about 41 %.
        state.receivedBytes = 19'922'944;
        state.totalBytes = 48'234'496;
        controller->setState(state);
        shoot(QStringLiteral("downloading") + tail);
        state.phase = UpdatePhase::paused;
        controller->setState(state);
        shoot(QStringLiteral("paused") + tail);
        state.phase = UpdatePhase::ready;
        state.receivedBytes = state.totalBytes;
        // Only the state names this path; the test writes no installer.
        state.downloadedFile = QStringLiteral("/cache/updates/installer.exe");
        controller->setState(state);
        shoot(QStringLiteral("ready") + tail);

        publish(Json::array({test::windowsRelease(48'234'496)}), Json{{"forge", "other-key"}});
        button("check-update")->click();
        ASSERT_TRUE(spinUntil([&] { return controller->state().phase == UpdatePhase::failed; }, 10000));
        shoot(QStringLiteral("signature-failure") + tail);
        // open() replaces the page but not the container, so the next preset would otherwise start
        // from the failed phase.
        controller->setState(UpdateState{});
    }
}

}  // namespace
}  // namespace verdane
