/*
 * Checks that on desktop the Android system bar set-up leaves edge-to-edge off, and that a themed
 * backdrop wraps its page without moving it.
 */
#include "core/theme/app_system_ui.h"
#include "core/theme/app_theme_surface.h"

#include "tests/support/async.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(AppSystemUiTest, DesktopSetUpChangesNothingAndTheBackdropKeepsItsChildInPlace) {
    test::await(AppSystemUi::initializeAndroid(QColor(0xFF111512), AppBrightness::dark));
    EXPECT_FALSE(AppSystemUi::edgeToEdge());
    EXPECT_EQ(AppSystemUi::overlayStyle(QColor(0xFF111512), AppBrightness::dark).navigationBarColor,
              QColor(0xFF111512));

    auto* page = new QLabel(QStringLiteral("page"));
    AppThemeBackdrop backdrop(page);
    backdrop.resize(300, 200);
    backdrop.show();
    // The backdrop puts a region between itself and the page, which is why the region is the
    // page's parent.
    auto* region = qobject_cast<AppSystemUiRegion*>(page->parentWidget());
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(region->brightness().has_value());
    EXPECT_FALSE(region->color().has_value());
    EXPECT_EQ(page->geometry(), backdrop.rect());
}

}  // namespace
}  // namespace verdane
