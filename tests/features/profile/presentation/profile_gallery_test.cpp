// Renders the profile views to <build>/gallery/profile-*-<theme>.png for a
// reviewer, in the light, dark and liquid-glass looks: the profile page in one
// and two columns, the personal information and its editor, the points page,
// the check-in dialog and the invitation poster.
#include "core/widgets/paged_list/paged_list.h"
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
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Works with one window at a time. `window_` owns the window, and the views added to its layout
// become its children, so replacing or resetting it destroys them too.
class ProfileGalleryTest : public ProfileServiceTest {
protected:
    void SetUp() override {
        ProfileServiceTest::SetUp();
        // Seeded before the app opens, so the first read of the profile already finds these
        // values. The expiry is set relative to today, which keeps the membership five days from
        // its end whenever the pictures are made.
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
        // The tests dereference this profile. A fatal failure in SetUp makes GoogleTest skip the
        // test body, so they never run without it.
        ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile.has_value(); }));
    }
    void TearDown() override {
        // The views were built on the container, so they are destroyed and left to settle before
        // the base class tears its part down.
        window_.reset();
        viewsSettled();
        ProfileServiceTest::TearDown();
    }
    // A preset other than the two classic ones is named "glass". The name ends up in the file
    // name, so a second glass preset would overwrite the first one's pictures.
    static QString themeName(AppThemePreset preset) {
        return preset == AppThemePreset::classicLight  ? QStringLiteral("light")
               : preset == AppThemePreset::classicDark ? QStringLiteral("dark")
                                                       : QStringLiteral("glass");
    }
    // A themed window of `size` with room for one view.
    QWidget* openWindow(QSize size, AppThemePreset preset) {
        // Destroys the previous window with its views; pointers to them are invalid from here on.
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        auto* layout = new QVBoxLayout(&window_->widget);
        // Without margins the view fills the requested size exactly, which matters for layouts
        // that depend on width.
        layout->setContentsMargins(0, 0, 0, 0);
        return &window_->widget;
    }
    // Lets pending events and the views' own work finish before the grab, or the picture could
    // show a half-built page. It returns void because ASSERT_FALSE requires that.
    void save(AppThemePreset preset, const QString& name) {
        runPendingEvents();
        EXPECT_TRUE(viewsSettled());
        const QString folder = galleryFolder();
        // An empty folder name would mean the working directory to QDir, and the pictures would
        // land there.
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(window_->widget.grab().save(
            QDir(folder).filePath(QStringLiteral("profile-") + name + QStringLiteral("-") + themeName(preset) +
                                  QStringLiteral(".png"))));
    }
    // Shows `view` alone in a themed window of `size` and saves the window.
    void render(QWidget* view, QSize size, AppThemePreset preset, const QString& name) {
        // The layout takes ownership of `view`, which stays usable after this call until the next
        // window is opened.
        openWindow(size, preset)->layout()->addWidget(view);
        save(preset, name);
    }

    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(ProfileGalleryTest, ProfilePagesInEveryLook) {
    // A copy, so the editor gets the same values in each look whatever the controller does in
    // between.
    const UserProfile profile = *profileController()->state().userProfile;
    // Stands in for the editor's save: it reports success and stores nothing. With no captures,
    // the coroutine has nothing that could dangle.
    const auto keep = [](ProfileEditValues) -> QCoro::Task<bool> { co_return true; };
    for (const AppThemePreset preset :
         {AppThemePreset::classicLight, AppThemePreset::classicDark, AppThemePreset::liquidGlassLight}) {
        SCOPED_TRACE(themeName(preset).toStdString());
        auto* narrow = new ProfileRoutePage(container());
        render(narrow, QSize(600, 1000), preset, QStringLiteral("page-one-column"));
        // The column count is checked after rendering, once the width is applied, and before the
        // next render destroys the page: 600 pixels give one column, 1200 give two.
        EXPECT_FALSE(narrow->page()->twoColumns());
        auto* wide = new ProfileRoutePage(container());
        render(wide, QSize(1200, 800), preset, QStringLiteral("page-two-columns"));
        EXPECT_TRUE(wide->page()->twoColumns());
        render(new PersonalInfoPage(container()), QSize(600, 800), preset, QStringLiteral("personal-info"));
        // The dialog takes the window as its parent, so the window must exist first and render()
        // cannot be used.
        QWidget* window = openWindow(QSize(600, 1000), preset);
        window->layout()->addWidget(new EditProfileDialog(profile, keep, window));
        save(preset, QStringLiteral("edit-dialog"));
        render(new BalanceDetailPage(container()), QSize(1000, 900), preset, QStringLiteral("points-page"));
        render(new DailyRewardDialog(container()), QSize(460, 420), preset, QStringLiteral("daily-reward-dialog"));
    }
    // Drawn once, outside the loop over the looks. No layout sizes it here, so it is given its
    // fixed size by hand.
    InvitationPoster poster(QStringLiteral("K7FLKD"));
    poster.resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
    EXPECT_TRUE(poster.grab().save(QDir(galleryFolder()).filePath(QStringLiteral("profile-poster.png"))));
}

// The points page once its overview and ledger are read, one entry opened, at a phone's width.
TEST_F(ProfileGalleryTest, ThePointsLedgerInEveryLook) {
    // The whole document is read, changed and set again, so the seeded profile stays beside the
    // new ledger.
    Json document = service().state(QStringLiteral("profile"));
    Json ledger = Json::array();
    const char* descriptions[] = {"每日签到奖励", "智能体对话", "A long description of a points refund that wraps onto a second line", "限时点数到期"};
    const char* types[] = {"EARN", "SPEND", "REFUND", "EXPIRE"};
    for (int index = 0; index < 12; ++index) {
        // Types repeat every four entries: indexes 0 and 2 (EARN, REFUND) add points, 1 and 3
        // (SPEND, EXPIRE) take them.
        const bool earns = index % 4 == 0 || index % 4 == 2;
        // The figures of an entry agree with each other: for index 0 the balance goes from 100 to
        // 105.5, and 0.5 permanent plus 5.0 limited make the 5.5. Times step back one hour per
        // entry, so the newest comes first.
        Json entry{{"logId", index + 1},
                   {"changeType", types[index % 4]},
                   {"amount", earns ? 5.5 : -2.0},
                   {"balanceBefore", 100.0 + index},
                   {"balanceAfter", 100.0 + index + (earns ? 5.5 : -2.0)},
                   {"permanentAmount", earns ? 0.5 : -2.0},
                   {"limitedAmount", earns ? 5.0 : 0.0},
                   {"description", descriptions[index % 4]},
                   {"createdAt", 1'765'000'000'000LL - qint64(index) * 3'600'000}};
        // Just the first entry gets an allocation, equal to its limited amount of 5.0, so that one
        // entry has this detail to show.
        if (index == 0) {
            entry["limitedAllocations"] = Json::array({{{"amount", 5.0}, {"expiresOn", "2026-01-31"}}});
        }
        ledger.push_back(std::move(entry));
    }
    document["u1"]["ledger"] = std::move(ledger);
    // Set before a page is created, so its first read already returns the twelve entries.
    service().setState(QStringLiteral("profile"), document);
    for (const AppThemePreset preset :
         {AppThemePreset::classicLight, AppThemePreset::classicDark, AppThemePreset::liquidGlassLight}) {
        SCOPED_TRACE(themeName(preset).toStdString());
        auto* page = new BalanceDetailPage(container());
        openWindow(QSize(480, 1200), preset)->layout()->addWidget(page);
        // Waits for both parts of the page, the overview's tiles and the complete ledger; a grab
        // before that could show them still loading.
        ASSERT_TRUE(spinUntil([&] {
            return page->tilesPerRow() != 0 && page->list()->complete() && page->list()->model()->itemCount() == 12;
        }));
        // The ledger's first rows under the top, below the overview's last lines.
        QListView* view = page->list()->listView();
        // itemRow turns the position in the ledger into a model row, since the two need not be
        // equal.
        view->scrollTo(page->list()->model()->index(page->list()->model()->itemRow(0)), QAbstractItemView::PositionAtTop);
        // Moves back up by 200, but not past the start: 500 becomes 300, and 120 becomes 0.
        view->verticalScrollBar()->setValue(std::max(0, view->verticalScrollBar()->value() - 200));
        runPendingEvents();
        // The id is taken from the item itself instead of assuming 1. any_cast throws if the list
        // holds another type.
        page->toggleEntry(std::any_cast<BalanceLedgerEntry>(page->list()->itemAt(0)).logId);
        save(preset, QStringLiteral("points-ledger"));
    }
}

}  // namespace
}  // namespace verdane::test
