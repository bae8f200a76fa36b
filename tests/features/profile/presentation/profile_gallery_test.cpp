// Renders the profile views to <build>/gallery/profile-*.png for a reviewer:
// the profile page in one and two columns, the points page, the check-in
// dialog and the invitation poster.
#include "features/profile/presentation/pages/balance_detail_page.h"
#include "features/profile/presentation/pages/profile_page.h"
#include "features/profile/presentation/widgets/daily_reward_dialog.h"
#include "features/profile/presentation/widgets/invitation_poster.h"
#include "tests/features/profile/profile_service_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QDir>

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
                                           {"credits", 7}});
        openProfileApp();
        ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile.has_value(); }));
    }
    void render(QWidget* view, QSize size, const QString& name) {
        publishApp(view);
        view->resize(size);
        view->show();
        runPendingEvents();
        EXPECT_TRUE(viewsSettled());
        const QString folder = galleryFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(view->grab().save(QDir(folder).filePath(name)));
    }
};

TEST_F(ProfileGalleryTest, ProfilePages) {
    ProfileRoutePage narrow(container());
    render(&narrow, QSize(600, 1000), QStringLiteral("profile-page-one-column.png"));
    EXPECT_FALSE(narrow.page()->twoColumns());
    BalanceDetailPage points(container());
    render(&points, QSize(1000, 900), QStringLiteral("profile-points-page.png"));
    DailyRewardDialog dialog(container());
    render(&dialog, QSize(460, 420), QStringLiteral("profile-daily-reward-dialog.png"));
    InvitationPoster poster(QStringLiteral("K7FLKD"));
    render(&poster, QSize(InvitationPoster::kWidth, InvitationPoster::kHeight), QStringLiteral("profile-poster.png"));
}

}  // namespace
}  // namespace verdane::test
