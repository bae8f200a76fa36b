// The drawer names the signed-in account: its user name, else its phone
// number, and the placeholder "Username" only when it knows neither.
#include "core/theme/app_theme.h"
#include "features/main_scaffold/application/drawer_account_name.h"
#include "features/main_scaffold/presentation/app_drawer.h"
#include "tests/support/signed_in_service.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class DrawerAccountNameTest : public SignedInServiceTest {};

TEST_F(DrawerAccountNameTest, FollowsTheSignedInAccount) {
    Json auth = service().state(QStringLiteral("auth"));
    // A freshly registered account has no user name.
    auth["users"][1]["username"] = nullptr;
    service().setState(QStringLiteral("auth"), auth);

    EXPECT_EQ(*container().read(drawerAccountNameProvider), QString());
    signIn(QStringLiteral("u1"));
    EXPECT_EQ(*container().read(drawerAccountNameProvider), QStringLiteral("u1"));
    signIn(QStringLiteral("u2"));
    EXPECT_EQ(*container().read(drawerAccountNameProvider), QStringLiteral("13800000002"));
    signOut();
    EXPECT_EQ(*container().read(drawerAccountNameProvider), QString());
}

TEST(AppDrawerTest, TheHeaderShowsTheAccountNameOrThePlaceholder) {
    struct Case {
        QString accountName, shown;
    };
    for (const Case& c : {Case{QStringLiteral("13800000002"), QStringLiteral("13800000002")},
                          Case{QString(), QStringLiteral("Username")}}) {
        ThemedWindow window(AppThemePreset::classicLight, {600, 800});
        window.widget.setLocale(QLocale(QLocale::English));
        AppDrawer drawer([](QString) {}, c.accountName, &window.widget);
        EXPECT_EQ(drawer.findChild<QLabel*>(QStringLiteral("drawer-profile-name"))->text(), c.shown);
    }
}

}  // namespace
}  // namespace verdane::test
