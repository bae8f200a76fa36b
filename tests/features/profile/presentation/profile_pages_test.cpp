// The profile pages in a themed window over the test service: the layouts at
// their width limits, the points card's metric rows, the check-in badge and
// a claim answer that outlives its dialog, the liquid-glass gender selector,
// the points page's tiles and filters, and the poster page's save.
#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/profile/presentation/pages/invitation_poster_page.h"
#include "features/profile/presentation/widgets/invitation_poster.h"
#include "features/profile/presentation/pages/balance_detail_page.h"
#include "features/profile/presentation/pages/balance_ledger_row.h"
#include "features/profile/presentation/pages/personal_info_page.h"
#include "features/profile/presentation/pages/profile_page.h"
#include "features/profile/presentation/widgets/daily_reward_button.h"
#include "features/profile/presentation/widgets/daily_reward_dialog.h"
#include "features/profile/presentation/widgets/edit_profile_dialog.h"
#include "features/profile/presentation/widgets/profile_gender_selector.h"
#include "features/profile/presentation/widgets/profile_point_icon_row.h"
#include "features/profile/presentation/widgets/profile_point_value.h"
#include "features/profile/presentation/widgets/profile_points_card.h"
#include "features/profile/application/daily_reward_dialog_controller.h"
#include "features/profile/application/daily_reward_providers.h"
#include "tests/features/profile/profile_service_fixture.h"
#include "tests/support/widget_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The colour of the most opaque pixel of the icon's lower half (below a dot), without its alpha.
QColor inkOf(const QIcon& icon) {
    // Converted to ARGB32, which is not premultiplied, so a translucent pixel keeps its full
    // colour instead of one darkened by its alpha.
    const QImage image = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent and is replaced only by a strictly more opaque pixel, so the first
    // of several equally opaque pixels wins. An empty lower half yields black.
    QRgb best = 0;
    // The upper half is skipped because a dot drawn there in its own colour could be the most
    // opaque part of the icon.
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > qAlpha(best)) {
                best = image.pixel(x, y);
            }
        }
    }
    return QColor(qRed(best), qGreen(best), qBlue(best));
}

// Stands in for the save callback of the edit dialog. Both parameters are copied into the
// coroutine's frame, so the values outlive the call, but the target behind the pointer is the
// caller's and must still exist when the body runs.
QCoro::Task<bool> keepEditValues(std::optional<ProfileEditValues>* into, ProfileEditValues values) {
    *into = std::move(values);
    co_return true;
}

// Shared ground for the tests below. SetUp seeds user "u1"; a test may add a ledger, then calls
// openSignedIn, and only then builds views with container() and hands them to show, which places
// them in window_. Seeding comes before signing in so that the first reads already find the data.
class ProfilePagesTest : public ProfileServiceTest {
protected:
    void SetUp() override {
        ProfileServiceTest::SetUp();
        // The gender "OTHER" matters: the gender selector test relies on a stored value that the
        // selector shows as not set and must still hand back untouched.
        seedProfile(QStringLiteral("u1"), {{"permanentBalance", 120}, {"credits", 7}, {"gender", "OTHER"}});
    }
    void TearDown() override {
        // The views were built on container(), so they are destroyed before the base fixture's own
        // teardown runs.
        window_.reset();
        // Dialog routes that are top-level windows do not go away with window_, so any left open
        // by a test, including one that stopped early on a failed assertion, is closed here.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        // Lets the closing dialogs finish while the service and container of the base fixture are
        // still there.
        viewsSettled();
        ProfileServiceTest::TearDown();
    }
    // Waits until the profile has been loaded, because the tests dereference state().userProfile
    // without checking it again.
    void openSignedIn() {
        openProfileApp();
        ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile.has_value(); }));
    }
    // Puts the view into a fresh themed window of the given size and returns it for further use.
    // The layout reparents the view, so the window owns it from then on. Calling show again
    // replaces window_ and destroys the earlier window with its view, so pointers from a previous
    // call must not be used afterwards.
    template <typename View>
    View* show(View* view, QSize size, AppThemePreset preset = AppThemePreset::classicLight) {
        // The new window is constructed before the assignment destroys the old one, so for a
        // moment both exist.
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        auto* layout = new QVBoxLayout(&window_->widget);
        // Without margins the view gets the full window size, which the tests at exact width
        // limits depend on.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        runPendingEvents();
        return view;
    }
    // Replaces the ledger of "u1" in the service's stored profile document and leaves its other
    // fields alone. The earned entries come first and the spent ones after them: seedLedger(3, 1)
    // gives ids 1 to 3 with +2 each and id 4 with -1.
    void seedLedger(int earned, int spent) {
        Json document = service().state(QStringLiteral("profile"));
        Json ledger = Json::array();
        // Each createdAt is one millisecond later than the one before, so the order by time is
        // unambiguous and the spent entries, written last, are the newest.
        for (int index = 0; index < earned + spent; ++index) {
            const bool earns = index < earned;
            ledger.push_back(Json{{"logId", index + 1},
                                  {"changeType", earns ? "EARN" : "SPEND"},
                                  {"amount", earns ? 2.0 : -1.0},
                                  {"balanceBefore", 0},
                                  {"balanceAfter", 0},
                                  {"description", earns ? "奖励" : "消费"},
                                  {"createdAt", 1'765'000'000'000LL + index}});
        }
        document["u1"]["ledger"] = ledger;
        service().setState(QStringLiteral("profile"), document);
    }
    // Reduces each recorded ledger read to the filter it asked for. Whatever does not ask for
    // SPEND counts as ALL, a read for EARN included, which is enough for a caller that looks for
    // SPEND alone.
    QList<QString> ledgerTypes(const QList<RecordedRequest>& reads) const {
        QList<QString> types;
        for (const RecordedRequest& read : reads) {
            types.push_back(read.query.contains(QStringLiteral("changeType=SPEND")) ? QStringLiteral("SPEND")
                                                                                     : QStringLiteral("ALL"));
        }
        return types;
    }

    // Owns the window under test and, through its layout, the shown view. A test may reset it
    // early to destroy the view while a request is still under way.
    std::unique_ptr<ThemedWindow> window_;
};

TEST_F(ProfilePagesTest, TwoColumnsOnlyInTheExpandedLandscapeFrom900Wide) {
    openSignedIn();
    struct Case {
        QSize window;
        bool twoColumns;
    };
    // 880 is too narrow for two columns, and 1000x1200 is wide enough but taller than it is wide,
    // so 1000x700 is the one case that gets them.
    for (const Case& c : {Case{{880, 700}, false}, Case{{1000, 700}, true}, Case{{1000, 1200}, false}}) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        auto* page = show(new ProfileRoutePage(container()), c.window);
        // The points card is awaited in both layouts, so the column choice is read once the page
        // has its content and not while it is still loading.
        ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>(QStringLiteral("profile-points-card")); }));
        EXPECT_EQ(page->page()->twoColumns(), c.twoColumns);
        EXPECT_NE(page->findChild<QWidget*>(c.twoColumns ? QStringLiteral("profile-expanded-landscape")
                                                         : QStringLiteral("profile-list")),
                  nullptr);
    }
}

// The camera badge lies whole inside the avatar's box, on its lower right edge.
TEST_F(ProfilePagesTest, TheCameraBadgeIsWholeOnTheAvatar) {
    openSignedIn();
    auto* page = show(new ProfileRoutePage(container()), {1000, 700});
    QWidget* camera = nullptr;
    // The predicate stores what it finds, so camera is set as soon as the badge exists, and the
    // assertion fails if it never appears.
    ASSERT_TRUE(spinUntil([&] { return (camera = page->findChild<QWidget*>(QStringLiteral("profile-avatar-camera"))); }));
    // Gives the layout a chance to place the new badge before its geometry is read.
    runPendingEvents();
    const QWidget* box = camera->parentWidget();
    // The badge's geometry is in its parent's coordinates, the same ones box->rect() uses, so the
    // two can be compared directly.
    EXPECT_TRUE(box->rect().contains(camera->geometry())) << camera->width() << "x" << camera->height();
    EXPECT_EQ(camera->geometry().bottomRight(), box->rect().bottomRight());
}

TEST_F(ProfilePagesTest, EveryMetricKeepsItsHelpOverTheIconsUpperRight) {
    openSignedIn();
    struct Case {
        int width;
        int columns;
    };
    // 420 and 400 lie on either side of the switch between four columns and two; 900 shows that
    // four is also the most a wide card uses here.
    for (const Case& c : {Case{420, 4}, Case{400, 2}, Case{900, 4}}) {
        SCOPED_TRACE(c.width);
        auto* card = show(new ProfilePointsCard(container(), *profileController()->state().userProfile), {c.width, 400});
        // Pins the card to exactly the width under test, whatever size the window ends up with.
        card->setFixedWidth(c.width);
        runPendingEvents();
        EXPECT_EQ(card->columns(), c.columns);
        const QList<ProfilePointIconRow*> rows = card->findChildren<ProfilePointIconRow*>();
        ASSERT_EQ(rows.size(), 4);
        for (ProfilePointIconRow* row : rows) {
            SCOPED_TRACE(row->objectName().toStdString());
            // Positions are measured from the row's centre in floating point. Widget geometry is
            // whole pixels, so a centred child can be half a pixel off: 17 wide in a row of 48 it
            // starts at 15 and its centre is 23.5 instead of 24. Hence the tolerance of 0.5.
            const QPointF centre(row->width() / 2.0, row->height() / 2.0);
            const QPointF help = QRectF(row->help()->geometry()).center() - centre;
            EXPECT_NEAR(help.x(), ProfilePointIconRow::kHelpOffset.x(), 0.5);
            EXPECT_NEAR(help.y(), ProfilePointIconRow::kHelpOffset.y(), 0.5);
            const QPointF icon = QRectF(row->icon()->geometry()).center() - centre;
            EXPECT_NEAR(icon.x(), 0, 0.5);
            EXPECT_NEAR(icon.y(), 0, 0.5);
            EXPECT_EQ(row->height(), 48);
        }
        EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("profile-point-help-icon-Points")), nullptr);
        const QList<ProfilePointValue*> values = card->findChildren<ProfilePointValue*>();
        ASSERT_EQ(values.size(), 4);
        for (ProfilePointValue* value : values) {
            // Values of different lengths may need different font sizes, so equal heights are what
            // keeps them on one line across the columns.
            EXPECT_EQ(value->height(), values.front()->height()) << "the values line up";
        }
    }
}

// The value widget is tested on its own, without a window or a signed-in user, since its fitted
// font depends on its text, font and width.
TEST_F(ProfilePagesTest, ALongValueIsDrawnSmallerInsteadOfCut) {
    ProfilePointValue value(QStringLiteral("1234567.89"));
    value.resize(400, value.height());
    // At 400 wide the text has room to spare, and the font must stay at its own size.
    EXPECT_EQ(value.fittedFont().pixelSize(), value.font().pixelSize()) << "never enlarged";
    value.resize(60, value.height());
    const QFont fitted = value.fittedFont();
    // pixelSize() is -1 for a font set in points, so the comparison falls back to the point size
    // for such a font.
    EXPECT_LT(fitted.pixelSize() > 0 ? fitted.pixelSize() : fitted.pointSizeF(),
              value.font().pixelSize() > 0 ? value.font().pixelSize() : value.font().pointSizeF());
    // The width is 60; the extra half pixel absorbs fractional text advances.
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(value.text()), 60.5);
}

TEST_F(ProfilePagesTest, TheGiftFollowsTheThemeAtOnce) {
    openSignedIn();
    // The button is built as an argument, before show creates the dark window, so its first icon
    // cannot have been made from that window's theme. It has to redraw the icon when it is added.
    auto* button = show(new DailyRewardButton(container(), false), {300, 200}, AppThemePreset::classicDark);
    const QColor darkInk = AppThemeFactory::build(AppThemePreset::classicDark)->scheme.onSurface;
    const QColor lightInk = AppThemeFactory::build(AppThemePreset::classicLight)->scheme.onSurface;
    // If both themes used the same ink, the colour checks below would pass without any redraw.
    ASSERT_NE(darkInk, lightInk);
    EXPECT_EQ(inkOf(button->icon()), darkInk) << "made before it joined the dark window";
    // The theme is changed on the window and not on the button, so the icon changes only if the
    // button reacts to its surroundings.
    AppTheme::apply(&window_->widget, AppThemeFactory::build(AppThemePreset::classicLight));
    runPendingEvents();
    EXPECT_EQ(inkOf(button->icon()), lightInk);
}

TEST_F(ProfilePagesTest, TheBadgeIsShownOnlyWhileACheckInIsPossible) {
    openSignedIn();
    auto* button = show(new DailyRewardButton(container(), false), {300, 200});
    ASSERT_NE(button->badge(), nullptr);
    EXPECT_EQ(button->badge()->objectName(), QStringLiteral("daily-reward-badge"));
    // The badge depends on the check-in status, which arrives asynchronously, so its visibility is
    // awaited rather than read at once.
    ASSERT_TRUE(spinUntil([&] { return button->badge()->isVisible(); }));
    EXPECT_TRUE(button->isVisible());
    const QRect badge = button->badge()->geometry();
    EXPECT_GT(badge.center().x(), button->width() / 2) << "over the gift's upper right";
    EXPECT_LT(badge.center().y(), button->height() / 2);

    // Claims through a separate controller on the same container, as another part of the app
    // would. The button is never told directly.
    DailyRewardDialogController claimer(container());
    await(claimer.loadStatus());
    await(claimer.claim());
    // Makes the availability be read again now that today's reward is claimed; the badge must
    // follow the new answer.
    container().invalidate(dailyRewardAvailableProvider);
    ASSERT_TRUE(spinUntil([&] { return !button->badge()->isVisible(); }));
    EXPECT_TRUE(button->isVisible()) << "the profile's own button stays";

    // Built with true, the button hides as a whole instead of dropping just its badge. The reward
    // is already claimed at this point, so it must not be visible.
    auto* scaffoldButton = show(new DailyRewardButton(container(), true), {300, 200});
    runPendingEvents();
    EXPECT_FALSE(scaffoldButton->isVisible()) << "the app bars show it only while a check-in is possible";
}

TEST_F(ProfilePagesTest, AClaimAnswerAfterTheDialogClosedStillReachesTheProfile) {
    openSignedIn();
    // Taken before the claim, so that the arrival of the answer can be seen as a change of this
    // value.
    const std::optional<double> before = profileController()->state().userProfile->limitedBalance;
    auto* dialog = show(new DailyRewardDialog(container()), {460, 480});
    QPushButton* claim = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The button may exist before the status is known, so the wait also requires it to be
        // enabled; a click on a disabled button would do nothing.
        claim = dialog->findChild<QPushButton*>(QStringLiteral("daily-reward-claim-button"));
        return claim && claim->isEnabled();
    }));
    claim->click();
    // Checked right after the click with no event processing in between, so the request is still
    // unanswered here.
    EXPECT_TRUE(dialog->controller().state().claiming);
    window_.reset();  // the dialog is gone before the answer
    ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile->limitedBalance != before; }));
    // A balance that was absent counts as 0, so it must become 5; one of 3 would become 8.
    EXPECT_EQ(profileController()->state().userProfile->limitedBalance.value_or(0), before.value_or(0) + 5);
    // Closing the dialog must neither drop the claim nor send it a second time.
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/daily-reward/claim")).size(), 1);
}

TEST_F(ProfilePagesTest, TheGlassGenderSelectorPicksThroughItsPicker) {
    openSignedIn();
    const UserProfile profile = *profileController()->state().userProfile;
    std::optional<ProfileEditValues> saved;
    // Captures saved by reference, so the variable has to outlive both dialogs' use of the
    // callback. It stays empty until a dialog really saves.
    const auto save = [&saved](ProfileEditValues values) { return keepEditValues(&saved, std::move(values)); };
    // Distinguishes three cases: a gender with a value, a gender present but empty (nullopt), and
    // no gender key at all, reported as "absent". Otherwise a missing key could pass for a cleared
    // choice.
    const auto genderOf = [](const ProfileEditValues& values) {
        for (const auto& [key, value] : values) {
            if (key == u"gender") {
                return value;
            }
        }
        return std::optional<QString>(QStringLiteral("absent"));
    };

    // The dialog takes its theme from its parent, so the parent is shown in the classic window
    // first. There the gender is a combo box and the glass selector must not exist.
    auto* classic = show(new QWidget, {600, 900});
    auto* classicDialog = new EditProfileDialog(profile, save, classic);
    EXPECT_NE(classicDialog->findChild<QComboBox*>(QStringLiteral("edit-profile-gender")), nullptr);
    EXPECT_EQ(classicDialog->findChild<ProfileGenderSelector*>(), nullptr);

    // Replaces the classic window and thereby destroys the first dialog, its descendant.
    auto* glass = show(new QWidget, {600, 900}, AppThemePreset::liquidGlassLight);
    auto* dialog = new EditProfileDialog(profile, save, glass);
    dialog->show();
    auto* selector = dialog->findChild<ProfileGenderSelector*>(QStringLiteral("edit-profile-gender-selector"));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(dialog->findChild<QComboBox*>(), nullptr);
    auto* choice = selector->findChild<QLabel*>(QStringLiteral("edit-profile-gender-choice"));
    EXPECT_EQ(choice->text(), profileGenderText(glass, std::nullopt)) << "\"OTHER\" reads as not set";
    EXPECT_EQ(genderOf(dialog->values()), QStringLiteral("OTHER")) << "an untouched choice goes back unchanged";

    // Dismissing the picker changes nothing; a choice becomes the value.
    auto dismissed = startTask(selector->pick());
    // The pick runs as a task while the test waits for its picker to appear; it can finish only
    // after the picker is dismissed or a choice is made.
    ASSERT_TRUE(spinUntil([&] { return shownRoute() && shownRoute()->findChild<QWidget*>(QStringLiteral("adaptive-liquid-gender-picker")); }));
    dismissAppDialog(shownRoute()->findChild<QWidget*>(QStringLiteral("adaptive-liquid-gender-picker")));
    finish(dismissed);
    EXPECT_EQ(genderOf(dialog->values()), QStringLiteral("OTHER"));
    auto picking = startTask(selector->pick());
    QPushButton* female = nullptr;
    // The route is looked up again on each try, since none may be shown yet after the first picker
    // was dismissed.
    ASSERT_TRUE(spinUntil([&] {
        female = shownRoute() ? shownRoute()->findChild<QPushButton*>(QStringLiteral("gender-choice-FEMALE")) : nullptr;
        return female != nullptr;
    }));
    // The stored "OTHER" is not the female choice, so that button must not start out checked.
    EXPECT_FALSE(female->isChecked());
    female->click();
    finish(picking);
    EXPECT_EQ(choice->text(), profileGenderText(glass, QStringLiteral("FEMALE")));
    EXPECT_EQ(genderOf(dialog->values()), QStringLiteral("FEMALE"));
    // Saving passes the dialog's values through the callback into saved, which shows that the
    // picked gender reaches the caller and not just the label.
    await(dialog->save());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(genderOf(*saved), QStringLiteral("FEMALE"));
}

TEST_F(ProfilePagesTest, ThePointsPageLaysOutItsTilesByWidthAndAFilterRestartsTheLedger) {
    seedLedger(30, 5);
    openSignedIn();
    // The page keeps 32 pixels of the width for itself: 932 leaves 900 for the tiles, the least
    // that gives four in a row, and 931 leaves 899, which gives two.
    auto* page = show(new BalanceDetailPage(container()), {932, 800});
    // Checks the model's signals and indexes against Qt's model contract while the ledger loads.
    // In Fatal mode a violation aborts the test program.
    auto tester = std::make_unique<QAbstractItemModelTester>(page->list()->model(),
                                                             QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The count is 0 until the overview has loaded and its tiles are laid out.
    ASSERT_TRUE(spinUntil([&] { return page->tilesPerRow() != 0; }));
    EXPECT_EQ(page->tilesPerRow(), 4) << "900 available";
    window_->widget.resize(931, 800);
    ASSERT_TRUE(spinUntil([&] { return page->tilesPerRow() == 2; })) << "899 available";

    // 35 entries are seeded and the first page brings 20, so the filter is applied while the full
    // list is still incomplete.
    ASSERT_TRUE(spinUntil([&] { return page->list()->model()->itemCount() == 20; }));
    // The tester is tied to the model it was given, so it is dropped before the filter changes,
    // and a new one is attached to the model the page offers afterwards.
    tester.reset();
    auto* spent = page->findChild<QPushButton*>(QStringLiteral("balance-filter-SPEND"));
    ASSERT_NE(spent, nullptr);
    spent->click();
    EXPECT_EQ(page->filter(), QStringLiteral("SPEND"));
    AppPagedListState* list = page->list();
    QAbstractItemModelTester filtered(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Waits for exactly the 5 spent entries and no further pages. Left-over rows of the unfiltered
    // list would keep the count from matching.
    ASSERT_TRUE(spinUntil([&] { return list->complete() && list->model()->itemCount() == 5; }));
    const auto reads = service().requests(QStringLiteral("GET"), QStringLiteral("/api/user/balance/ledger"));
    // At least one read for the full ledger and one for the filtered one.
    ASSERT_GE(reads.size(), 2);
    EXPECT_EQ(ledgerTypes(reads).last(), QStringLiteral("SPEND"));
    EXPECT_TRUE(reads.last().query.contains(QStringLiteral("page=1"))) << "the filtered list starts from its first page";
    for (int position = 0; position < list->model()->itemCount(); ++position) {
        EXPECT_EQ(std::any_cast<BalanceLedgerEntry>(list->itemAt(position)).changeType, QStringLiteral("SPEND"));
    }
}

TEST_F(ProfilePagesTest, AFilterChipStaysWithTheFocusAndOnlyTheChosenChipIsChecked) {
    seedLedger(6, 2);
    openSignedIn();
    auto* page = show(new BalanceDetailPage(container()), {932, 800});
    // Six earned and two spent entries make the 8 rows of the unfiltered list.
    ASSERT_TRUE(spinUntil([&] { return page->list()->complete() && page->list()->model()->itemCount() == 8; }));
    ASSERT_TRUE(spinUntil([&] { return page->tilesPerRow() != 0; })) << "the overview has loaded";
    viewsSettled();
    // Collects the names of the checked filter chips afresh on each call, so it would also notice
    // chips that had been rebuilt, or two checked at the same time.
    const auto checkedChips = [&] {
        QStringList checked;
        for (const QPushButton* chip : page->findChildren<QPushButton*>()) {
            if (chip->objectName().startsWith(QStringLiteral("balance-filter-")) && chip->isChecked()) {
                checked << chip->objectName();
            }
        }
        return checked;
    };
    EXPECT_EQ(checkedChips(), QStringList{"balance-filter-ALL"});
    // EARN comes twice on purpose: a plain checkable button would switch itself off on the second
    // click, leaving no filter chosen.
    for (const char* key : {"balance-filter-SPEND", "balance-filter-EARN", "balance-filter-EARN"}) {
        // The pointer turns null if the chip is destroyed, so the check after the click shows
        // whether the page kept the widget or rebuilt it and lost the focus with it.
        QPointer<QPushButton> chip = page->findChild<QPushButton*>(QLatin1String(key));
        ASSERT_TRUE(chip) << key;
        chip->setFocus();
        QTest::mouseClick(chip, Qt::LeftButton);
        viewsSettled();
        ASSERT_TRUE(chip) << "the clicked chip stays: " << key;
        EXPECT_TRUE(chip->hasFocus()) << key;
        EXPECT_EQ(checkedChips(), QStringList{QLatin1String(key)}) << "a second click keeps it chosen";
    }
    EXPECT_EQ(page->filter(), QStringLiteral("EARN"));
    // The list must have followed the last chip: six earned entries.
    ASSERT_TRUE(spinUntil([&] { return page->list()->complete() && page->list()->model()->itemCount() == 6; }));
}

TEST_F(ProfilePagesTest, ALedgerEntryShowsItsDetailsWhileOpenAndAClickOrKeyOpensAndClosesIt) {
    seedLedger(3, 1);
    openSignedIn();
    auto* page = show(new BalanceDetailPage(container()), {480, 900});
    AppPagedListState* list = page->list();
    ASSERT_TRUE(spinUntil([&] { return list->complete() && list->model()->itemCount() == 4; }));
    // The list is newest first, so position 0 is the spent entry with id 4 and position 3 the
    // first earned one with id 1.
    const auto entry = [&](int position) { return std::any_cast<BalanceLedgerEntry>(list->itemAt(position)); };
    // Computes the layout with the current open state, so the same helper describes a row before
    // and after it is toggled. Its height must agree with the rectangle the list gives the row.
    const auto layoutOf = [&](int position) {
        return balanceLedgerRowLayout(list->listView(), entry(position), page->entryOpen(entry(position).logId),
                                      list->itemRect(position));
    };
    // The rectangle is empty until the view has laid out the row; a height taken earlier would be
    // useless for the comparisons below.
    ASSERT_TRUE(spinUntil([&] { return !list->itemRect(3).isEmpty(); }));
    EXPECT_EQ(list->itemWidget(0), nullptr) << "ledger rows are painted, not widgets";
    const int closedHeight = list->itemRect(3).height();
    EXPECT_EQ(closedHeight, layoutOf(3).height);
    EXPECT_TRUE(layoutOf(3).details.empty());
    EXPECT_EQ(layoutOf(0).amount.text, QStringLiteral("-1")) << "the newest entry, spent";
    EXPECT_EQ(layoutOf(3).amount.text, QStringLiteral("+2"));
    // Assistive technology reads a row as the words it paints, its details only while it is open.
    const auto spoken = [&](int position) {
        // A position among the entries is not assumed to be a model row; itemRow translates it.
        return list->model()->index(list->model()->itemRow(position)).data(Qt::AccessibleTextRole).toString();
    };
    // Kept as a copy of the closed state: its title and time are the start of the expected spoken
    // text, both open and closed again.
    const BalanceLedgerRowLayout closed = layoutOf(3);
    EXPECT_EQ(spoken(3), closed.title.text + QStringLiteral(", +2, ") + closed.time.text);
    EXPECT_FALSE(closed.time.text.isEmpty());

    // Qt delivers mouse events of a scroll area to its viewport, so the click goes there, at the
    // centre of the row.
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->itemRect(3).center());
    EXPECT_TRUE(page->entryOpen(entry(3).logId));
    // The row grows once the view has laid it out again, so the new height is awaited.
    ASSERT_TRUE(spinUntil([&] { return list->itemRect(3).height() > closedHeight; }));
    EXPECT_EQ(list->itemRect(3).height(), layoutOf(3).height);
    const BalanceLedgerRowLayout open = layoutOf(3);
    ASSERT_EQ(open.details.size(), 2u);
    EXPECT_EQ(open.details[0].text, QStringLiteral("Permanent 0 · limited 0"));
    EXPECT_EQ(open.details[1].text, QStringLiteral("Total after change: 0"));
    EXPECT_EQ(spoken(3), closed.title.text + QStringLiteral(", +2, ") + closed.time.text +
                             QStringLiteral(", Permanent 0 · limited 0, Total after change: 0"));
    EXPECT_FALSE(page->entryOpen(entry(2).logId)) << "only the clicked entry opens";
    EXPECT_EQ(list->itemRect(2).height(), closedHeight);

    // The keyboard's current row is the clicked one: Space closes it again.
    QTest::keyClick(list->listView(), Qt::Key_Space);
    EXPECT_FALSE(page->entryOpen(entry(3).logId));
    // Closing must give back the exact original height, with no space left over from the details.
    ASSERT_TRUE(spinUntil([&] { return list->itemRect(3).height() == closedHeight; }));
    EXPECT_EQ(spoken(3), closed.title.text + QStringLiteral(", +2, ") + closed.time.text);
}

TEST_F(ProfilePagesTest, AnEditedUsernameSurvivesEscapeAndAClickOutsideButAnUntouchedOneCloses) {
    openSignedIn();
    auto* page = show(new ProfilePage(container()), {700, 800});
    QToolButton* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = page->findChild<QToolButton*>(QStringLiteral("profile-edit-username"))); }));
    // Opens the username dialog and returns its field, or null if it never appears. It uses EXPECT
    // because ASSERT needs a function returning void; the callers assert on the result instead.
    const auto openEditor = [&] {
        edit->click();
        QLineEdit* field = nullptr;
        EXPECT_TRUE(spinUntil([&] { return shownRoute() && (field = shownRoute()->findChild<QLineEdit*>(QStringLiteral("profile-username-field"))); }));
        // Lets the dialog settle first, so that the key presses and clicks that follow meet it
        // fully open.
        EXPECT_TRUE(viewsSettled());
        return field;
    };

    QLineEdit* field = openEditor();
    ASSERT_NE(field, nullptr);
    field->setText(field->text() + QStringLiteral(" Lin"));
    const QString typed = field->text();
    // The text has changed, so neither Escape nor the click near the route's corner, outside the
    // dialog's content, may close it and lose the typing.
    QTest::keyClick(shownRoute(), Qt::Key_Escape);
    EXPECT_TRUE(viewsSettled());
    ASSERT_NE(shownRoute(), nullptr);
    QTest::mouseClick(shownRoute(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(viewsSettled());
    ASSERT_NE(shownRoute(), nullptr);
    EXPECT_EQ(field->text(), typed);
    QPushButton* cancel = nullptr;
    // The button is found by its text in the page's language, and pressing it is the deliberate
    // way to discard the edit.
    for (QPushButton* button : shownRoute()->findChildren<QPushButton*>()) {
        if (button->text() == appInlineText(page, "取消", "取消", "Cancel")) {
            cancel = button;
        }
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));

    // Opened again with nothing typed, the dialog gives way to the first Escape.
    ASSERT_NE(openEditor(), nullptr);
    QTest::keyClick(shownRoute(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return shownRoute() == nullptr; }));
    // None of the ways out may have sent the edited name to the service.
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/updateProfile")).isEmpty());
}

// The bio editor names its field and counts what is typed against the 50 characters it keeps.
TEST_F(ProfilePagesTest, TheBioEditorLabelsItsFieldAndCountsUpTo50) {
    openSignedIn();
    auto* page = show(new ProfilePage(container()), {700, 800});
    QPushButton* add = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (add = page->findChild<QPushButton*>(QStringLiteral("profile-add-bio"))); }));
    add->click();
    QPlainTextEdit* field = nullptr;
    ASSERT_TRUE(spinUntil([&] { return shownRoute() && (field = shownRoute()->findChild<QPlainTextEdit*>(QStringLiteral("profile-bio-field"))); }));
    EXPECT_TRUE(viewsSettled());
    const auto* decorator = shownRoute()->findChild<AppInputDecorator*>();
    ASSERT_NE(decorator, nullptr);
    EXPECT_EQ(decorator->decoration().labelText, appInlineText(page, "个人简介", "個人簡介", "Bio"));
    EXPECT_EQ(decorator->decoration().hintText,
              appInlineText(page, "请输入个人简介（50字以内）", "請輸入個人簡介（50字以內）", "Enter bio (max 50 characters)"));
    auto* counter = shownRoute()->findChild<QLabel*>(QStringLiteral("profile-bio-counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->text(), QStringLiteral("0/50"));
    field->setPlainText(QStringLiteral("简介"));
    // Counts characters, not bytes: two Chinese characters are 2, though they take six bytes in
    // UTF-8.
    EXPECT_EQ(counter->text(), QStringLiteral("2/50"));
    // Text set from code is limited too, not just typing: of 60 letters 50 remain, and the counter
    // shows the kept text.
    field->setPlainText(QString(60, QLatin1Char('a')));
    EXPECT_EQ(field->toPlainText().size(), 50);
    EXPECT_EQ(counter->text(), QStringLiteral("50/50"));
}

TEST_F(ProfilePagesTest, AFailedEditKeepsTheDialogAndItsValuesUntilASaveSucceeds) {
    openSignedIn();
    auto* page = show(new PersonalInfoPage(container()), {700, 800});
    QToolButton* edit = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (edit = page->findChild<QToolButton*>(QStringLiteral("personal-info-edit"))); }));
    edit->click();
    EditProfileDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return shownRoute() && (dialog = shownRoute()->findChild<EditProfileDialog*>()); }));
    ASSERT_TRUE(viewsSettled());
    dialog->findChild<QLineEdit*>(QStringLiteral("edit-profile-occupation"))->setText(QStringLiteral("Nurse"));
    // Scripted for a single request: the first save gets the error, the second reaches the
    // service's normal answer.
    service().script({.method = QStringLiteral("POST"), .path = QStringLiteral("/api/user/updateProfile"), .times = 1,
                      .status = 500, .envelope = Envelope{.code = 500, .message = "服务器繁忙"}});
    await(dialog->save());
    EXPECT_TRUE(dialog->saveFailed());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("edit-profile-save-failed"))->isVisible());
    // The user's input must survive the failure, so that a retry needs no retyping.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("edit-profile-occupation"))->text(), QStringLiteral("Nurse"));
    EXPECT_NE(shownRoute(), nullptr) << "the dialog stays open";

    // The same dialog is saved again without touching any field, which shows that it recovers from
    // the failed state.
    await(dialog->save());
    ASSERT_TRUE(spinUntil([&] { return shownRoute() == nullptr; })) << "a saved edit closes the dialog";
    ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile->occupation == QStringLiteral("Nurse"); }));
    const auto updates = service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/updateProfile"));
    // The failed attempt was recorded as well, so there are at least two requests; the last one
    // carries the value that was stored.
    ASSERT_GE(updates.size(), 2);
    EXPECT_EQ(updates.last().json()["occupation"], "Nurse");
}

// The poster opens from the header card's poster button and from the code dialog's export button.
TEST_F(ProfilePagesTest, ThePosterOpensFromTheHeaderCardAndFromTheCodeDialog) {
    openSignedIn();
    auto* page = show(new ProfileRoutePage(container()), {1000, 900});
    // The poster page goes over the whole window, above the dialogs shown there.
    const auto posterRoute = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (AppDialogRoute* route : top->findChildren<AppDialogRoute*>()) {
                // A route already closing is passed over, so a poster that was just dismissed does
                // not count as the one opened next.
                if (route->isVisible() && !route->closing() && route->findChild<InvitationPosterPage*>()) {
                    return route;
                }
            }
        }
        // The cast gives this return the same type as the one in the loop, which a lambda without
        // a declared return type requires.
        return static_cast<AppDialogRoute*>(nullptr);
    };
    QToolButton* poster = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        poster = page->findChild<QToolButton*>(QStringLiteral("profile-invitation-poster"));
        return poster && poster->isEnabled();
    }));
    poster->click();
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (route = posterRoute()); })) << "the header card's button";
    // The first poster must be gone before the second way is tried, or the final check would find
    // the old one.
    route->reject();
    ASSERT_TRUE(spinUntil([&] { return posterRoute() == nullptr; }));

    // The invitation card opens the code dialog, whose export button is the second way to the
    // poster.
    page->findChild<QPushButton*>(QStringLiteral("profile-invitation-card"))->click();
    QPushButton* exportPoster = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        AppDialogRoute* dialog = shownRoute();
        exportPoster = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("invitation-export-poster")) : nullptr;
        return exportPoster != nullptr;
    }));
    exportPoster->click();
    ASSERT_TRUE(spinUntil([&] { return posterRoute() != nullptr; })) << "the code dialog's export button";
}

TEST_F(ProfilePagesTest, ThePosterIsSavedAsAJpegOfTheWholePosterAndACancelIsQuiet) {
    openSignedIn();
    auto* page = show(new InvitationPosterPage(container()), {700, 1000});
    InvitationPoster* found = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (found = page->findChild<InvitationPoster*>(QStringLiteral("invitation-poster"))); }));
    const QPointer<InvitationPoster> poster = found;
    // Looks the button up on each use instead of keeping a pointer, because saving changes the
    // button.
    const auto saveButton = [page] { return page->findChild<QPushButton*>(QStringLiteral("invitation-poster-save")); };
    ASSERT_NE(saveButton(), nullptr);
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("poster.jpg"));
    // One answer for each save below: the first gets a real path, the second nullopt, which stands
    // for a cancelled file dialog.
    fileDialogs().answers = {path, std::nullopt};

    saveButton()->click();
    // Read directly after the click: the page must be marked as saving and the button disabled at
    // once, so that a second click cannot start another save.
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(saveButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !page->saving(); }));
    ASSERT_EQ(fileDialogs().asked.size(), 1);
    EXPECT_EQ(fileDialogs().asked[0].suggestedName,
              appInlineText(page, "Verdane-邀请好友.jpg", "Verdane-邀請好友.jpg", "Verdane-Invitation.jpg"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QImage decoded = QImage::fromData(saved.readAll(), "JPEG");
    ASSERT_EQ(decoded.size(), QSize(1080, 1440));
    // The pixels of the poster on the page, within JPEG tolerance.
    const QImage shown = captureInvitationPoster(*poster).convertToFormat(QImage::Format_RGB32);
    const QImage read = decoded.convertToFormat(QImage::Format_RGB32);
    double difference = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = read.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    }
    // The mean difference per colour channel, on a scale of 0 to 255. With 1080 x 1440 pixels and
    // three channels that is 4,665,600 samples, so the sum must stay below 9,331,200. JPEG loss
    // fits within this, while a blank or shifted poster would be expected to exceed it.
    EXPECT_LT(difference / (3.0 * shown.width() * shown.height()), 2.0);
    EXPECT_TRUE(poster) << "saving changes the button, not the poster";
    EXPECT_TRUE(saveButton()->isEnabled());
    auto bars = window_->widget.findChildren<RefreshSnackBar*>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->text(), appFeatureText(page, QStringLiteral("邀请海报已保存")));
    // Removed by hand so that the check after the cancelled save cannot find the first save's
    // message.
    delete bars[0];

    saveButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !page->saving(); }));
    // The second dialog was really asked, so the missing message comes from the cancel and not
    // from a save that never started.
    EXPECT_EQ(fileDialogs().asked.size(), 2);
    EXPECT_TRUE(window_->widget.findChildren<RefreshSnackBar*>().isEmpty()) << "a cancelled save says nothing";
}

}  // namespace
}  // namespace verdane::test
