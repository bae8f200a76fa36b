// Renders the sign-in pages to <build>/gallery/auth-*.png for a reviewer:
// login narrow and expanded (one column and two), register, reset password,
// account security and the sessions page, in the classic light and the
// liquid-glass dark presets.
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "features/auth/presentation/account_security_page.h"
#include "features/auth/presentation/auth_expanded_layout.h"
#include "features/auth/presentation/auth_page_frame.h"
#include "features/auth/presentation/auth_sessions_page.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/register_page.h"
#include "features/auth/presentation/reset_password_page.h"
#include "tests/features/auth/auth_feature_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The base fixture opens a new container for each test, so the pages run on real providers and the
// local service answers them.
class AuthGalleryTest : public AuthFeatureTest {
protected:
    // The window is a local variable and its layout makes the backdrop its child, so both are gone
    // when render returns. Each shot therefore needs a freshly built page, and only the returned
    // image may be used afterwards.
    QImage render(QWidget* page, QSize size, AppThemePreset preset, const QString& name) {
        QWidget window;
        // The locale, theme and app are set on the window before the page is put into it. A fixed
        // locale keeps the texts in the pictures independent of the machine.
        window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        publishApp(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(page));
        window.resize(size);
        window.show();
        // EXPECT rather than ASSERT, because a gtest ASSERT can only stand in a function that
        // returns void. A window that fails to show is still grabbed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(viewsSettled());
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(galleryFolder() + QStringLiteral("/auth-") + name + QStringLiteral(".png")));
        return shot;
    }
};

TEST_F(AuthGalleryTest, RendersTheSignInPages) {
    // With an empty folder the paths below would begin at the root, as in
    // "/auth-login-narrow-classic.png", so the test stops here.
    ASSERT_FALSE(galleryFolder().isEmpty());
    // std::pair deduces both names as const char*, so the two entries have one type although the
    // literals differ in length.
    for (const auto& [preset, suffix] : {std::pair{AppThemePreset::classicLight, "classic"},
                                         std::pair{AppThemePreset::liquidGlassDark, "glass-dark"}}) {
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        auto* narrow = new LoginPage(container());
        render(narrow, {480, 860}, preset, QStringLiteral("login-narrow") + tail);
        auto* card = new LoginPage(container());
        render(card, {1000, 700}, preset, QStringLiteral("login-card") + tail);
        auto* wide = new LoginPage(container());
        const QImage wideShot = render(wide, {1400, 900}, preset, QStringLiteral("login-wide") + tail);
        EXPECT_FALSE(wideShot.isNull());
        render(new RegisterPage(container()), {480, 960}, preset, QStringLiteral("register") + tail);
        render(new ResetPasswordPage(container()), {1400, 900}, preset, QStringLiteral("reset-password") + tail);
    }
    // The pages above are drawn with nobody signed in; the two below belong to a user.
    signIn();
    auto* security = new AccountSecurityPage(container());
    render(security, {720, 520}, AppThemePreset::classicLight, QStringLiteral("account-security"));
    await(auth()->logout());
    signIn();
    auto* sessions = new AuthSessionsPage(container());
    // The page loads its list by itself. Waiting first keeps its loading state out of the picture.
    ASSERT_TRUE(spinUntil([&] { return !sessions->loading(); }));
    render(sessions, {720, 640}, AppThemePreset::classicLight, QStringLiteral("sessions"));
}

TEST_F(AuthGalleryTest, ExpandedLayoutChoosesItsColumnsByWidth) {
    struct Case {
        QSize window;
        bool expanded;
        bool brand;
    };
    // Among these sizes, 1000 px is expanded without the brand panel, 1400 px adds the panel, and
    // 900 and 839 px stay unexpanded.
    for (const Case& c : {Case{{1000, 700}, true, false}, Case{{1400, 900}, true, true},
                          Case{{900, 1000}, false, false}, Case{{839, 500}, false, false}}) {
        QWidget window;
        publishApp(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new LoginPage(container());
        layout->addWidget(page);
        window.resize(c.window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* frame = page->findChild<AuthPageFrame*>();
        EXPECT_EQ(frame->expanded(), c.expanded) << c.window.width();
        // The brand value counts only in expanded rows; in the other two it is a filler that
        // nothing checks.
        if (c.expanded) {
            EXPECT_EQ(frame->expandedLayout()->showsBrandPanel(), c.brand) << c.window.width();
        }
        EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("login-scroll-view")));
    }
}

}  // namespace
}  // namespace verdane::test
