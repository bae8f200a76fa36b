// The account security page's sign-out and account cancellation against the
// test service: the confirmation with its 10-second wait on a test clock, a
// refusal of the service, and the way to the sign-in page.
#include "app/sign_in_route_reactions.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_scope.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/presentation/account_security_page.h"
#include "features/auth/presentation/auth_routes.h"
#include "features/auth/presentation/cancel_account_dialog.h"
#include "tests/features/auth/auth_feature_fixture.h"
#include "tests/support/manual_timers.h"
#include "tests/support/qt_printers.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Drives the account security page in a real window, with a router, sign-in reactions and the test
// service behind it. SetUp signs in and reopens the container with a counting clean-up hook; a
// test then calls showPage before openDialog, because the dialog is opened by a click on the page.
// The page and the test share one ManualTimers, so the countdown moves only when a test advances
// it. Outcomes are read from the visible widgets, the auth state, the router's path and the
// requests the service recorded.
class AccountCancellationTest : public AuthFeatureTest {
protected:
    void SetUp() override {
        AuthFeatureTest::SetUp();
        signIn();
        // Runs after signIn because an override has to be given when the container is opened; the
        // session has to survive that reopening.
        reopenWithHook();
    }
    void TearDown() override {
        // Released here rather than by the destructor, which would run after the base class has
        // torn down. The subscription goes first, as its callback holds a raw pointer to the
        // reactions, which were given the router; the window goes before the router, since its
        // RouterView refers to it.
        signedIn_.reset();
        window_.reset();
        router_.reset();
        AuthFeatureTest::TearDown();
    }
    // The container again, with the chat history's clean-up counted.
    void reopenWithHook() {
        // The callback captures the fixture and adds one to chatHistoryDiscards_ for each
        // clean-up, which lets the sign-out tests check that it ran exactly once.
        openApp({.overrides = {discardChatHistoryProvider.overrideWithValue(
                     std::make_shared<ChatHistoryDiscard>([this](ProviderContainer&) { ++chatHistoryDiscards_; }))}});
        // A fatal failure here is still inside SetUp, so GoogleTest skips the test body instead of
        // running it signed out.
        ASSERT_TRUE(auth()->state().isLoggedIn);
    }
    void showPage() {
        RouterConfig config;
        config.routes.push_back(loginRoute(&container()));
        config.routes.push_back(GoRoute{QStringLiteral("/settings/account-security"), {},
                                        [this](const RouteState&) -> QWidget* {
                                            // Handing over the manual timers is what keeps the
                                            // ten-second wait from costing real time.
                                            return new AccountSecurityPage(container(), timers_);
                                        },
                                        {}});
        config.initialLocation = QStringLiteral("/settings/account-security");
        router_ = std::make_unique<AppRouter>(std::move(config));
        // As the app does: a sign-out closes the dialogs, clears the snack bars and goes to "/login" at once.
        auto* reactions = new SignInRouteReactions(
            *router_, [this] { return auth()->state().isLoggedIn; }, router_.get());
        // Read once, so that its changes are announced.
        container().read(isLoggedInProvider);
        // Held in a member, not a local, so that the subscription outlives showPage and a later
        // sign-out still reaches the router.
        signedIn_ = std::make_unique<ProviderSubscription>(
            container().listen(isLoggedInProvider, [reactions] { reactions->signedInChanged(); }));
        window_ = std::make_unique<QWidget>();
        // The tests compare English texts such as "Cancel Account (10s)", so the locale must not
        // come from the machine.
        window_->setLocale(QLocale(QLocale::English));
        publishApp(window_.get());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RouterView(*router_, window_.get()));
        window_->resize(720, 800);
        window_->show();
        // Clicks and visibility checks need a window that is really on screen, so its exposure is
        // awaited.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    template <typename T = QWidget>
    T* find(const char* key) {
        // Dialogs are windows of their own, so each top-level window is searched and not just
        // window_. Hidden matches are passed over, which makes a null result mean "not on screen";
        // the tests use that to wait for a dialog to go. Only the first match by name within each
        // window is considered.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<T*>(QString::fromLatin1(key)); found && found->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }
    CancelAccountDialog* openDialog() {
        QTest::mouseClick(find<QPushButton>("account-security-cancel-account"), Qt::LeftButton);
        CancelAccountDialog* dialog = nullptr;
        // The assignment inside the condition keeps the widget that ended the wait. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value; after a timeout the
        // result is null, so callers check it.
        EXPECT_TRUE(spinUntil([&] { return (dialog = find<CancelAccountDialog>("cancel-account-dialog-body")); }));
        return dialog;
    }
    // Looked up afresh on each call, so no pointer is kept from a closed dialog; it is null unless
    // the dialog is open.
    QPushButton* confirm() { return find<QPushButton>("cancel-account-confirm"); }
    // A press on the box itself.
    void tickAcknowledgement() {
        auto* box = find<QCheckBox>("cancel-account-acknowledge");
        ASSERT_TRUE(box);
        // A click toggles, so a second call unticks. The x of 10 aims at the indicator; the press
        // on the text has a test of its own.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    }
    // Empty when the line is hidden or absent, which is how the tests recognise that no countdown
    // is running.
    QString waiting() {
        auto* line = find<QLabel>("cancel-account-waiting");
        return line ? line->text() : QString();
    }
    QStringList snackBars() {
        // A dialog's window is a top-level window and a child of the app's window too.
        QSet<RefreshSnackBar*> bars;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* bar : top->findChildren<RefreshSnackBar*>()) {
                if (bar->isVisible()) {
                    // A bar inside a dialog is reached twice, through the dialog's window and
                    // through the app window that is its parent; the set keeps it once.
                    bars.insert(bar);
                }
            }
        }
        // The order of a QSet is unspecified, so comparing the result with a list is meaningful
        // for at most one bar.
        QStringList texts;
        for (const auto* bar : bars) {
            texts << bar->text();
        }
        return texts;
    }

    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    // Declared before the subscription and the window that depend on it, so plain member
    // destruction would also end it after them.
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<ProviderSubscription> signedIn_;
    std::unique_ptr<QWidget> window_;
    int chatHistoryDiscards_ = 0;
};

// The cancellation row is as high as its title and subtitle: they stand one under the other inside it.
TEST_F(AccountCancellationTest, TheCancellationRowHoldsItsTitleAboveItsSubtitle) {
    showPage();
    auto* row = find<QPushButton>("account-security-cancel-account");
    ASSERT_TRUE(row);
    runPendingEvents();
    QList<QLabel*> texts;
    // Labels without text are left out, so that exactly the title and the subtitle remain.
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts.append(label);
        }
    }
    ASSERT_EQ(texts.size(), 2);
    // geometry() is relative to the parent widget, so these comparisons rely on both labels
    // standing directly in the row.
    const QRect title = texts[0]->geometry(), subtitle = texts[1]->geometry();
    // A label lower than its size hint would have its text squeezed or cut.
    EXPECT_GE(title.height(), texts[0]->sizeHint().height());
    EXPECT_GE(subtitle.height(), texts[1]->sizeHint().height());
    EXPECT_LE(title.bottom(), subtitle.top());
    EXPECT_TRUE(row->rect().contains(subtitle)) << subtitle.bottom() << " in " << row->height();
    EXPECT_GE(row->height(), 64);
}

TEST_F(AccountCancellationTest, TheConfirmButtonWorksTenSecondsAfterTheBoxIsTicked) {
    showPage();
    CancelAccountDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account"));
    EXPECT_FALSE(confirm()->isEnabled());
    EXPECT_TRUE(waiting().isEmpty());

    tickAcknowledgement();
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account (10s)"));
    EXPECT_EQ(waiting(), QStringLiteral("Please wait 10 seconds before confirming"));
    timers_->advance(1s);
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account (9s)"));
    timers_->advance(5s);
    // One second and then five have passed: 10 - 1 - 5 = 4.
    EXPECT_EQ(dialog->secondsLeft(), 4);
    // Unticking stops the countdown; ticking again starts over at 10.
    tickAcknowledgement();
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_FALSE(confirm()->isEnabled());
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account"));
    // Longer than the whole wait, so a countdown that kept running while unticked would show up in
    // the next checks.
    timers_->advance(20s);
    tickAcknowledgement();
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account (10s)"));
    // Stops one second short, to show that the button is still disabled at the last step and
    // enabled exactly at ten.
    timers_->advance(9s);
    EXPECT_FALSE(confirm()->isEnabled());
    timers_->advance(1s);
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account"));
    EXPECT_TRUE(confirm()->isEnabled());
    EXPECT_TRUE(waiting().isEmpty());
    // No timer may stay pending once the wait is over, or the dialog would go on ticking for
    // nothing.
    EXPECT_TRUE(timers_->pendingDelays().empty());

    // A press outside does not close it; Cancel does, and nothing else happens.
    AppDialogRoute* route = shownRoute();
    ASSERT_TRUE(route);
    // The point lies in the route's corner, outside the dialog's panel. Pending events are run
    // before the check, so that a closing set off by the press would have taken effect.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    runPendingEvents();
    EXPECT_TRUE(find("cancel-account-dialog-body"));
    QTest::mouseClick(find<QPushButton>("cancel-account-cancel"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !find("cancel-account-dialog-body"); }));
    EXPECT_TRUE(auth()->state().isLoggedIn);
    EXPECT_TRUE(service().requests("POST", "/api/user/cancelAccount").isEmpty());
    // A new opening starts unticked at 10 seconds.
    dialog = openDialog();
    EXPECT_FALSE(dialog->acknowledged());
    EXPECT_EQ(dialog->secondsLeft(), 10);
}

TEST_F(AccountCancellationTest, APressOnTheAcknowledgementsTextTicksTheBox) {
    showPage();
    CancelAccountDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    auto* box = find<QCheckBox>("cancel-account-acknowledge");
    ASSERT_TRUE(box);
    // Thirty pixels clear the indicator, and the measured width of the first words carries the
    // point into the text whatever the font.
    const QPoint onText(30 + box->fontMetrics().horizontalAdvance(QStringLiteral("I know what")), box->height() / 2);
    QTest::mouseClick(box, Qt::LeftButton, {}, onText);
    EXPECT_TRUE(dialog->acknowledged());
    EXPECT_EQ(confirm()->text(), QStringLiteral("Cancel Account (10s)"));
    QTest::mouseClick(box, Qt::LeftButton, {}, onText);
    EXPECT_FALSE(dialog->acknowledged());
}

TEST_F(AccountCancellationTest, ARefusalKeepsTheDialogOpenWithTheServiceMessage) {
    // Scripted for one request, in place of the service's usual answer to a cancellation.
    service().script({.method = "POST",
                      .path = "/api/user/cancelAccount",
                      .times = 1,
                      .envelope = Envelope{.code = 409, .message = "请先处理未完成的订单"}});
    showPage();
    openDialog();
    tickAcknowledgement();
    timers_->advance(10s);
    QTest::mouseClick(confirm(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{"请先处理未完成的订单"});
    EXPECT_TRUE(find("cancel-account-dialog-body"));
    EXPECT_TRUE(confirm()->isEnabled());
    EXPECT_TRUE(find<QCheckBox>("cancel-account-acknowledge")->isChecked());
    // A refused cancelAccount leaves its failure in the controller's state, as the controller's
    // own test checks; here it must be gone again, with the message carried by the snack bar
    // alone.
    EXPECT_FALSE(auth()->state().failure);
    EXPECT_TRUE(auth()->state().isLoggedIn);
    EXPECT_EQ(router_->path(), QStringLiteral("/settings/account-security"));
}

TEST_F(AccountCancellationTest, ACancelledAccountLandsOnTheSignInPage) {
    showPage();
    // The worst order: the sign-out closes the dialog before the cancellation's own answer is handled.
    ProviderSubscription closeAtSignOut = container().listen(isLoggedInProvider, [] {
        if (AppDialogRoute* route = shownRoute()) {
            route->reject();
        }
    });
    openDialog();
    tickAcknowledgement();
    timers_->advance(10s);
    QTest::mouseClick(confirm(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router_->path() == QLatin1String("/login"); }));
    EXPECT_EQ(service().requests("POST", "/api/user/cancelAccount").size(), 1);
    EXPECT_FALSE(auth()->state().isLoggedIn);
    EXPECT_EQ(chatHistoryDiscards_, 1);
    // The sign-out clears the snack bars, so the announcement has to appear in spite of that and
    // after its dialog has closed.
    ASSERT_TRUE(spinUntil([&] { return !snackBars().isEmpty(); }));
    EXPECT_EQ(snackBars(), QStringList{"Account cancelled"});
    EXPECT_TRUE(spinUntil([&] { return !find("cancel-account-dialog-body"); }));
    // The account is gone on the service: signing in again is refused.
    await(auth()->loginWithPassword(kPhone, kPassword));
    EXPECT_FALSE(auth()->state().isLoggedIn);
}

TEST_F(AccountCancellationTest, SigningOutAsksFirstThenLeavesForTheSignInPage) {
    showPage();
    QTest::mouseClick(find<QPushButton>("account-security-sign-out"), Qt::LeftButton);
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (cancel = find<QPushButton>("auth-question-cancel")); }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The first question must be gone before the second is asked, or the next search could find a
    // button of the closing dialog.
    ASSERT_TRUE(spinUntil([&] { return !find("auth-question-cancel"); }));
    EXPECT_TRUE(auth()->state().isLoggedIn);

    QTest::mouseClick(find<QPushButton>("account-security-sign-out"), Qt::LeftButton);
    QPushButton* yes = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (yes = find<QPushButton>("auth-question-confirm")); }));
    QTest::mouseClick(yes, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router_->path() == QLatin1String("/login"); }));
    EXPECT_FALSE(auth()->state().isLoggedIn);
    // The declined question must not have counted: of the two attempts, only the confirmed one
    // discards the chat history.
    EXPECT_EQ(chatHistoryDiscards_, 1);
}

}  // namespace
}  // namespace verdane::test
