// Renders the profile views to <build>/gallery/profile-*-<theme>.png for a
// reviewer, in the light, dark and liquid-glass looks: the profile page in one
// and two columns, the personal information and its editor, the points page,
// the check-in dialog and the invitation poster.
#include "features/profile/presentation/pages/balance_detail_page.h"
#include "features/profile/presentation/pages/personal_info_page.h"
#include "features/profile/presentation/pages/profile_page.h"
#include "features/profile/presentation/widgets/daily_reward_dialog.h"
#include "features/profile/presentation/widgets/edit_profile_dialog.h"
#include "features/profile/presentation/widgets/invitation_poster.h"
#include "tests/features/profile/profile_service_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ProfileGalleryTest : public ProfileServiceTest {
protected:
    void SetUp() override {
        ProfileServiceTest::SetUp();
        seedProfile(QStringLiteral("u1"), {{"vipLevel", 2},
                                           {"vipExpireTime", QDateTime::currentDateTime().addDays(5).toMSecsSinceEpoch()},
                                           {"bio", "Practice every day"},
                                           {"permanentBalance", 120},
                                           {"credits", 7},
                                           {"gender", "FEMALE"},
                                           {"location", "杭州"},
                                           {"occupation", "教师"},
                                           {"selfIntroduction", "喜欢跑步和读书。"}});
        openProfileApp();
        ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile.has_value(); }));
    }
    void TearDown() override {
        window_.reset();
        viewsSettled();
        ProfileServiceTest::TearDown();
    }
    static QString themeName(AppThemePreset preset) {
        return preset == AppThemePreset::classicLight  ? QStringLiteral("light")
               : preset == AppThemePreset::classicDark ? QStringLiteral("dark")
                                                       : QStringLiteral("glass");
    }
    // A themed window of `size` with room for one view.
    QWidget* openWindow(QSize size, AppThemePreset preset) {
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        auto* layout = new QVBoxLayout(&window_->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        return &window_->widget;
    }
    void save(AppThemePreset preset, const QString& name) {
        runPendingEvents();
        EXPECT_TRUE(viewsSettled());
        const QString folder = galleryFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(window_->widget.grab().save(
            QDir(folder).filePath(QStringLiteral("profile-") + name + QStringLiteral("-") + themeName(preset) +
                                  QStringLiteral(".png"))));
    }
    // Shows `view` alone in a themed window of `size` and saves the window.
    void render(QWidget* view, QSize size, AppThemePreset preset, const QString& name) {
        openWindow(size, preset)->layout()->addWidget(view);
        save(preset, name);
    }

    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(ProfileGalleryTest, ProfilePagesInEveryLook) {
    const UserProfile profile = *profileController()->state().userProfile;
    const auto keep = [](ProfileEditValues) -> QCoro::Task<bool> { co_return true; };
    for (const AppThemePreset preset :
         {AppThemePreset::classicLight, AppThemePreset::classicDark, AppThemePreset::liquidGlassLight}) {
        SCOPED_TRACE(themeName(preset).toStdString());
        auto* narrow = new ProfileRoutePage(container());
        render(narrow, QSize(600, 1000), preset, QStringLiteral("page-one-column"));
        EXPECT_FALSE(narrow->page()->twoColumns());
        auto* wide = new ProfileRoutePage(container());
        render(wide, QSize(1200, 800), preset, QStringLiteral("page-two-columns"));
        EXPECT_TRUE(wide->page()->twoColumns());
        render(new PersonalInfoPage(container()), QSize(600, 800), preset, QStringLiteral("personal-info"));
        QWidget* window = openWindow(QSize(600, 1000), preset);
        window->layout()->addWidget(new EditProfileDialog(profile, keep, window));
        save(preset, QStringLiteral("edit-dialog"));
        render(new BalanceDetailPage(container()), QSize(1000, 900), preset, QStringLiteral("points-page"));
        render(new DailyRewardDialog(container()), QSize(460, 420), preset, QStringLiteral("daily-reward-dialog"));
    }
    InvitationPoster poster(QStringLiteral("K7FLKD"));
    poster.resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
    EXPECT_TRUE(poster.grab().save(QDir(galleryFolder()).filePath(QStringLiteral("profile-poster.png"))));
}

}  // namespace
}  // namespace verdane::test
