// The settings pages reach the updates feature through the app's wiring: the
// update row and About open the update page, which a build that may not update
// itself from the website does not show, instead of the placeholder page.
#include "app/app_update_settings.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "features/settings/application/settings_hooks.h"
#include "tests/support/async.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AppUpdateSettingsTest, TheUpdateRowOpensTheUpdatePageInsteadOfThePlaceholder) {
    QWidget window;
    window.resize(480, 640);
    window.show();

    ProviderContainer plain;
    auto placeholder = (*plain.read(openAppUpdatesProvider))(&window, std::nullopt);
    ASSERT_TRUE(test::spinUntil([&] { return window.findChild<AppPlaceholderPage*>() != nullptr; }));
    EXPECT_FALSE(placeholder.isReady()) << "the placeholder stays until it is closed";

    ProviderContainer wired(updateSettingsOverrides());
    const int placeholdersBefore = int(window.findChildren<AppPlaceholderPage*>().size());
    auto opening = (*wired.read(openAppUpdatesProvider))(&window, 120);
    // A test process has no runner side of the updates channel: no website updates, nothing shown.
    ASSERT_TRUE(test::spinUntil([&] { return opening.isReady(); }));
    EXPECT_EQ(window.findChildren<AppPlaceholderPage*>().size(), placeholdersBefore);
    const auto allowed = wired.read(websiteUpdatesAllowedHookProvider);
    ASSERT_TRUE(test::spinUntil([&] { return allowed->state().has_value(); }));
    EXPECT_EQ(allowed->state(), std::optional<bool>(false));
}

}  // namespace
}  // namespace verdane
