// The sign-in pages driven with QTest inside a real router: the login
// button's rule, the login flow to "/verdane", one-shot failures, the code
// field's countdown, the registration rules and the sessions page.
#include "core/navigation/app_router.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/navigation/router_view.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/auth/presentation/account_security_page.h"
#include "features/auth/presentation/auth_routes.h"
#include "features/auth/presentation/auth_sessions_page.h"
#include "features/auth/presentation/auth_text_field.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/register_page.h"
#include "features/auth/presentation/verification_code_field.h"
#include "features/main_scaffold/application/main_scaffold_providers.h"
#include "tests/features/auth/auth_feature_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Holds one router and the window that shows it. find, and with it type, search below window_, so
// a test must fill window_ first, either through showRouter or by hand when it shows a page
// without routes.
class AuthPagesTest : public AuthFeatureTest {
protected:
    // Builds the router and a narrow window on the container that the fixture has open at the
    // time. What a page should find at its start, such as a signed-in user or an ended session,
    // has to be set up before this call.
    void showRouter(const QString& initial) {
        RouterConfig config;
        config.routes.push_back(loginRoute(&container()));
        config.routes.push_back(registerRoute(&container()));
        config.routes.push_back(resetPasswordRoute(&container()));
        // A plain label takes the place of the main page, so a login has a route to land on and a
        // test can recognise success by the path alone.
        config.routes.push_back(GoRoute{QStringLiteral("/verdane"),
                                        QStringLiteral("home"),
                                        [](const RouteState&) { return new QLabel(QStringLiteral("home")); },
                                        {}});
        config.initialLocation = initial;
        router_ = std::make_unique<AppRouter>(std::move(config));
        window_ = std::make_unique<QWidget>();
        // The tests that use this window compare Chinese texts, so the locale must not come from
        // the machine.
        window_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        publishApp(window_.get());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new RouterView(*router_, window_.get()));
        window_->resize(480, 860);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Both the class and the object name must match. A missing widget is recorded as a failure
    // under its name and null is returned, since a function with a result cannot use ASSERT.
    template <typename T>
    T* find(const char* name) const {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Replaces the field's content through key events, so the input takes the same way as a user's
    // typing, including formatting done on each key. An empty text sends no key and just leaves
    // the field cleared.
    void type(const char* field, const QString& text) {
        QLineEdit* edit = find<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Pixels of `button` drawn in the theme's primary colour.
    int primaryPixels(QWidget* button) const {
        // Reads the colour from the theme in force at the button, so the count fits whichever
        // preset the window has.
        const QColor primary = AppTheme::of(button)->scheme.primary;
        const QImage image = button->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The three channel differences are added and compared with 60, which lets
                // slightly blended edge pixels count. Differences of 19, 19 and 19 give 57 and
                // count; 20, 20 and 20 give 60 and do not.
                count += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                                     std::abs(c.blue() - primary.blue()) < 60
                             ? 1
                             : 0;
            }
        }
        return count;
    }

    // Members are destroyed in reverse order, so window_ goes before the router its RouterView was
    // built on. Keep this order of declaration.
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<QWidget> window_;
};

TEST_F(AuthPagesTest, LoginButtonFollowsConsentPhoneAndSecretLengths) {
    showRouter(QStringLiteral("/login"));
    auto* button = find<QPushButton>("login-button");
    struct Case {
        const char* name;
        bool consent;
        QString phone;
        QString secret;
        bool codeMode;
        bool enabled;
    };
    // The phone rule looks at length alone: 10 and 12 characters fail, while the 11 letters
    // "abcdefghijk" pass. A password needs at least 6 characters, a code exactly 6, so "1234567"
    // fails as a code although it is long enough for a password.
    const QList<Case> cases = {
        {"no consent", false, "13800000001", "secret1", false, false},
        {"10 characters", true, "1380000000", "secret1", false, false},
        {"12 characters", true, "138000000012", "secret1", false, false},
        {"any 11 characters", true, "abcdefghijk", "secret1", false, true},
        {"5-character password", true, "13800000001", "12345", false, false},
        {"6-character password", true, "13800000001", "123456", false, true},
        {"5-digit code", true, "13800000001", "12345", true, false},
        {"7-digit code", true, "13800000001", "1234567", true, false},
        {"6-digit code", true, "13800000001", "123456", true, true},
    };
    auto* consent = find<QCheckBox>("auth-agreement-checkbox");
    auto* page = window_->findChild<LoginPage*>();
    // One page serves all rows, so each row sets consent, mode, phone and secret anew and does not
    // lean on the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consent->setChecked(c.consent);
        // The two flags have opposite senses, so equal values mean the page is in the wrong mode.
        // In password mode a code row compares true with true and clicks the switch; the next code
        // row compares false with true and leaves it alone.
        if (page->passwordMode() == c.codeMode) {
            QTest::mouseClick(find<QPushButton>("login-mode-switch"), Qt::LeftButton);
        }
        type("login-phone-field", c.phone);
        type(c.codeMode ? "login-code-field" : "login-password-field", c.secret);
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }
}

TEST_F(AuthPagesTest, LoginOpensTheHomeSectionAndAFailureIsShownOnce) {
    // Starts away from the first section, so the 0 at the end can only come from the login.
    container().read(selectedIndexProvider)->setState(2);
    showRouter(QStringLiteral("/login"));
    find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
    type("login-phone-field", kPhone);
    type("login-password-field", QStringLiteral("wrong-password"));
    QTest::mouseClick(find<QPushButton>("login-button"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !auth()->state().isLoading; }));
    // The attempt was refused, yet the state holds no failure any more, so a page built later has
    // nothing left to show a second time. The unchanged path below is what tells that the login
    // did not go through.
    EXPECT_FALSE(auth()->state().failure);
    EXPECT_EQ(router_->path(), QStringLiteral("/login"));

    // Only the password is typed again; the phone number and the consent must have survived the
    // refused attempt for this press to work.
    type("login-password-field", kPassword);
    QTest::mouseClick(find<QPushButton>("login-button"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router_->path() == QLatin1String("/verdane"); }));
    EXPECT_TRUE(auth()->state().isLoggedIn);
    EXPECT_EQ(container().read(selectedIndexProvider)->state(), 0) << "the first main section";
}

// The session ends before the login page exists, so the page has to find the reason in what the
// session service kept and cannot rely on seeing the event.
TEST_F(AuthPagesTest, ASignInTheServiceEndedIsExplainedUntilTheNextOne) {
    signIn();
    // The service ends the session elsewhere; the next request learns of it.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .times = 1,
                      .status = 401,
                      .envelope = Envelope{.code = 401, .message = "登录会话已结束", .errorCode = "AUTH_SESSION_INVALID"}});
    // The scripted answer is used up by this one request, so the login further down gets the
    // service's ordinary reply. The client reports the 401 as an exception and also signs the user
    // out, which the next line checks.
    EXPECT_THROW(await(container().read(apiClientProvider)->get(QStringLiteral("/auth/sessions"))), std::exception);
    ASSERT_FALSE(auth()->state().isLoggedIn);

    showRouter(QStringLiteral("/login"));
    auto* notice = find<QLabel>("login-session-ended");
    // The label is found even while it is hidden, so its visibility has to be waited for
    // separately.
    ASSERT_TRUE(spinUntil([&] { return notice->isVisible(); }));
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("登录已失效，请重新登录。"))) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("AUTH_SESSION_INVALID")));

    find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
    type("login-phone-field", kPhone);
    type("login-password-field", kPassword);
    QTest::mouseClick(find<QPushButton>("login-button"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router_->path() == QLatin1String("/verdane"); }));
    // A successful login clears the stored reason; otherwise the next visit to the login page
    // would explain an end that is long past.
    EXPECT_FALSE(sessions()->sessionEndReason());
}

TEST_F(AuthPagesTest, TheAgreementBoxTogglesAnywhereOnItsTarget) {
    showRouter(QStringLiteral("/login"));
    auto* box = find<QCheckBox>("auth-agreement-checkbox");
    ASSERT_GE(box->width(), 44);
    // Presses near the left edge, at the centre and 3 px inside the top right corner. In a box of
    // 44 by 44 these are (6, 22), (21, 21) and (41, 3). A plain QCheckBox reacts just on its
    // indicator and label, so the corner is the telling case.
    for (const QPoint at : {QPoint(6, box->height() / 2), box->rect().center(), QPoint(box->width() - 3, 3)}) {
        // Each press is compared with the state right before it, because the box keeps the result
        // of the previous press.
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, at);
        EXPECT_NE(box->isChecked(), before) << at.x() << "," << at.y();
    }
}

TEST_F(AuthPagesTest, ASignOutTheUserAskedForNeedsNoExplanation) {
    signIn();
    await(auth()->logout());
    showRouter(QStringLiteral("/login"));
    // The window is already shown, so a false answer here speaks of the label itself and not of a
    // hidden parent.
    EXPECT_FALSE(find<QLabel>("login-session-ended")->isVisible());
}

// Before consent the send button looks muted but still answers a press with
// the reason, on every page that sends codes; nothing reaches the service.
TEST_F(AuthPagesTest, APressOnGetCodeBeforeConsentSaysWhyAndSendsNothing) {
    // The login page has to be switched to code mode before its code field can be used; the other
    // two pages show theirs from the start.
    const struct {
        const char* route;
        const char* phoneField;
        bool switchToCode;
    } pages[] = {{"/login", "login-phone-field", true},
                 {"/register", "register-phone-field", false},
                 {"/reset-password", "reset-phone-field", false}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.route);
        showRouter(QString::fromLatin1(page.route));
        // The pixel counts depend on the primary colour, so the preset is fixed here before the
        // first count.
        AppTheme::apply(window_.get(), AppThemeFactory::build(AppThemePreset::classicLight));
        if (page.switchToCode) {
            QTest::mouseClick(find<QPushButton>("login-mode-switch"), Qt::LeftButton);
        }
        type(page.phoneField, kPhone);
        // Found by type, which lets the loop treat the three pages alike.
        auto* field = window_->findChild<VerificationCodeField*>();
        ASSERT_TRUE(field);
        EXPECT_FALSE(field->canSendCode());
        EXPECT_EQ(primaryPixels(field->sendButton()), 0) << "muted while nothing can be sent";
        QTest::mouseClick(field->sendButton(), Qt::LeftButton);
        RefreshSnackBar* bar = nullptr;
        // The lambda also stores the bar it finds, for the text check below. Both parts are
        // needed, as a bar may exist without being visible.
        ASSERT_TRUE(spinUntil([&] { return (bar = window_->findChild<RefreshSnackBar*>()) && bar->isVisible(); }));
        EXPECT_EQ(bar->text(), QStringLiteral("请先阅读并同意《用户协议》和《隐私政策》"));
        EXPECT_EQ(field->countdown(), 0);
        // The service keeps its log over all three rounds, so a request slipping out on one page
        // would also fail the rounds after it.
        EXPECT_TRUE(service().requests().isEmpty());
        // The phone number is already in place, so consent is the one thing that was missing and
        // the colour must return at once.
        find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
        EXPECT_GT(primaryPixels(field->sendButton()), 0) << "in the primary colour once it can send";
        // The window goes first because its RouterView was built on the router. The next round
        // then starts with a new page that has no consent yet.
        window_.reset();
        router_.reset();
    }
}

TEST_F(AuthPagesTest, CodeFieldCountsDownOnlyAfterASentCode) {
    showRouter(QStringLiteral("/login"));
    QTest::mouseClick(find<QPushButton>("login-mode-switch"), Qt::LeftButton);
    auto* field = window_->findChild<VerificationCodeField*>();
    auto* send = field->sendButton();
    type("login-phone-field", kPhone);
    // A full phone number is not enough to send a code; the consent given next completes the
    // condition.
    EXPECT_FALSE(field->canSendCode());
    find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
    EXPECT_TRUE(field->canSendCode());
    EXPECT_TRUE(send->isEnabled());
    // Refuses the first press only. The second press gets the service's ordinary answer and starts
    // the countdown.
    service().script({.method = "POST",
                      .path = "/api/auth/sendVerificationCode",
                      .times = 1,
                      .envelope = Envelope{.code = 400, .message = "发送太频繁", .errorCode = "SMS_RATE_LIMITED"}});
    QTest::mouseClick(send, Qt::LeftButton);
    // The countdown is 0 before the press as well, so the check below means something only after
    // the request has arrived and its answer has been handled.
    ASSERT_TRUE(spinUntil([&] { return service().requests().size() == 1 && !auth()->state().isLoading; }));
    EXPECT_EQ(field->countdown(), 0);
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return field->countdown() == 60; }));
    EXPECT_EQ(send->text(), QStringLiteral("60s"));
    EXPECT_FALSE(send->isEnabled());
    // Ticks by hand to spare the test a minute of waiting: 60 less 59 leaves 1 and the text "1s".
    // One more tick reaches 0, which enables the button again.
    for (int i = 0; i < 59; ++i) {
        field->tick();
    }
    EXPECT_EQ(send->text(), QStringLiteral("1s"));
    field->tick();
    EXPECT_EQ(field->countdown(), 0);
    EXPECT_TRUE(send->isEnabled());
}

TEST_F(AuthPagesTest, RegistrationRulesAndTheInvitationCheck) {
    showRouter(QStringLiteral("/register"));
    // Formatting drops the hyphen and turns letters into capitals. The same happens while typing,
    // as the "zz-99z" case below shows.
    EXPECT_EQ(RegisterPage::formatInvitationCode(QStringLiteral("ab-12c3")), QStringLiteral("AB12C3"));
    auto* button = find<QPushButton>("register-button");
    find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
    type("register-phone-field", QStringLiteral("13900000005"));
    type("register-code-field", QStringLiteral("123456"));
    type("register-password-field", QStringLiteral("12345"));
    type("register-confirm-field", QStringLiteral("12345"));
    // Unlike on the login page, a password of 5 characters does not disable this button. The rule
    // is applied on the press, which then sends no registration.
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(service().requests("POST", "/api/auth/register").isEmpty());
    // Clears the password, which is optional here, so that the invitation code becomes the only
    // obstacle in the next steps.
    type("register-password-field", QString());
    type("register-invitation-field", QStringLiteral("zz-99z"));
    EXPECT_EQ(find<QLineEdit>("register-invitation-field")->text(), QStringLiteral("ZZ99Z"));
    // Without its hyphen "zz-99z" has 5 characters, and a partly entered invitation code disables
    // the button.
    EXPECT_FALSE(button->isEnabled());
    // Six characters pass the form's own rule, but the service accepts only "AB12C3". The press
    // therefore asks for the code's validity, and the refusal keeps the registration from being
    // sent.
    type("register-invitation-field", QStringLiteral("zz99zz"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(service().requests("GET", "/api/invitation/validate").size(), 1);
    EXPECT_TRUE(service().requests("POST", "/api/auth/register").isEmpty());

    // The code is requested through auth() for the number typed above, without using the page's
    // own send button. The code field still holds "123456" from the beginning.
    await(auth()->sendVerificationCode(QStringLiteral("13900000005"), VerificationCodeType::registration));
    type("register-invitation-field", QStringLiteral("ab12c3"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return router_->path() == QLatin1String("/verdane"); }));
    // No registration had been logged up to the last press, so the first entry is the one it made.
    // It carries the code in its formatted form, though it was typed in small letters.
    EXPECT_EQ(service().requests("POST", "/api/auth/register")[0].json()["invitationCode"], "AB12C3");
}

TEST_F(AuthPagesTest, TheCodeAndPasswordFieldsBringTheirOwnRules) {
    struct Case {
        const char* field;
        const char* text;
        std::optional<QString> message;
    };
    // Types the text as a user would, then asks the field that encloses the input for its verdict
    // and its message.
    const auto check = [this](const Case& c) {
        type(c.field, QString::fromUtf8(c.text));
        AuthTextField* field = nullptr;
        // The object name belongs to the inner line edit, while the rule sits on an AuthTextField
        // around it. The loop climbs from the edit until a cast succeeds or the parents run out.
        for (QWidget* up = find<QLineEdit>(c.field); up && !field; up = up->parentWidget()) {
            field = qobject_cast<AuthTextField*>(up);
        }
        // Leaves only the lambda, so the remaining rows are still checked.
        ASSERT_NE(field, nullptr) << c.field;
        // A row without a message expects a valid field. For "12345" as a code the message is set,
        // so validate must return false and the error text must be that message.
        EXPECT_EQ(field->validate(), !c.message) << c.field << " " << c.text;
        // Comparing the optionals also proves that an old error goes away: "123456" follows
        // directly after "12345" and must leave no text.
        EXPECT_EQ(field->errorText(), c.message) << c.field << " " << c.text;
    };
    showRouter(QStringLiteral("/register"));
    // The registration password is optional; the reset's new password is not.
    for (const Case& c : std::initializer_list<Case>{
             {"register-code-field", "", QStringLiteral("请输入验证码")},
             {"register-code-field", "12345", QStringLiteral("请输入6位验证码")},
             {"register-code-field", "123456", std::nullopt},
             {"register-password-field", "", std::nullopt},
             {"register-password-field", "12345", QStringLiteral("密码长度至少6位")},
             {"register-password-field", "123456", std::nullopt},
         }) {
        check(c);
    }
    // Seven digits reach the rule here and get the same message as five did above, so the field
    // does not cut the input and the length must be exactly 6.
    showRouter(QStringLiteral("/reset-password"));
    for (const Case& c : std::initializer_list<Case>{
             {"reset-code-field", "1234567", QStringLiteral("请输入6位验证码")},
             {"reset-password-field", "", QStringLiteral("请输入新密码")},
             {"reset-password-field", "12345", QStringLiteral("密码长度至少6位")},
             {"reset-password-field", "newpass", std::nullopt},
         }) {
        check(c);
    }
}

TEST_F(AuthPagesTest, SessionsPageListsDevicesAndRenewsThisOne) {
    signIn();
    ProviderContainer* app = &container();
    auto* security = new AccountSecurityPage(*app);
    // No router is needed, as the security page opens the sessions page inside the same window.
    // Storing the window in window_ makes find work on it.
    window_ = std::make_unique<QWidget>();
    window_->setLocale(QLocale(QLocale::English));
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(security);
    window_->resize(720, 700);
    window_->show();
    QTest::mouseClick(find<QPushButton>("account-security-devices"), Qt::LeftButton);
    auto* page = window_->findChild<AuthSessionsPage*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }));
    // There has been a single sign-in, so the one session listed is this device's own, and it must
    // carry the label for the current one.
    ASSERT_EQ(page->sessions().size(), 1u);
    EXPECT_TRUE(find<QLabel>("auth-session-current"));
    // Renewing is the outlined action, signing out everywhere the plain text one.
    EXPECT_EQ(find<QPushButton>("auth-session-renew")->property("buttonRole"), QStringLiteral("outlined"));
    // An invalid QVariant means that the property was not set on the button at all.
    EXPECT_FALSE(find<QPushButton>("auth-session-sign-out-all")->property("buttonRole").isValid());
    // Copies the token before the press. The session is read again afterwards, since a renewal
    // shows itself in a changed token.
    const QString before = sessions()->current()->token();
    QTest::mouseClick(find<QPushButton>("auth-session-renew"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }));
    EXPECT_NE(sessions()->current()->token(), before);
    EXPECT_FALSE(page->failureText());
}

TEST_F(AuthPagesTest, SessionsPageKeepsItsListWhenAReadFails) {
    signIn();
    window_ = std::make_unique<QWidget>();
    window_->setLocale(QLocale(QLocale::English));
    auto* page = new AuthSessionsPage(container());
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(page);
    window_->resize(720, 700);
    window_->show();
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }));
    ASSERT_EQ(page->sessions().size(), 1u);

    // An answer whose data is no list of objects.
    service().script({.method = "GET",
                      .path = "/api/auth/sessions",
                      .times = 1,
                      .envelope = Envelope{.data = Json::object({{"deviceName", "x"}})}});
    // Awaits the load directly instead of pressing a button, so the outcome is settled when the
    // checks begin.
    await(page->load());
    ASSERT_TRUE(page->failureText());
    EXPECT_FALSE(page->failureText()->isEmpty());
    // isVisibleTo asks whether the label would show if the window did. The answer does not depend
    // on the window being on screen, which this test does not wait for.
    EXPECT_TRUE(find<QLabel>("auth-session-failure")->isVisibleTo(window_.get()));
    // The entry from the first read is still there: a failed read adds its message but does not
    // empty the list.
    EXPECT_EQ(page->sessions().size(), 1u);

    // The next good read clears the failure.
    await(page->load());
    // The malformed answer was scripted for one request, so this second load got the ordinary list
    // again.
    EXPECT_FALSE(page->failureText());
    EXPECT_FALSE(find<QLabel>("auth-session-failure")->isVisibleTo(window_.get()));
}

TEST_F(AuthPagesTest, SessionsPageSignsOutEveryDeviceAfterTheQuestion) {
    signIn();
    window_ = std::make_unique<QWidget>();
    window_->setLocale(QLocale(QLocale::English));
    auto* page = new AuthSessionsPage(container());
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(page);
    window_->resize(720, 700);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }));
    QTest::mouseClick(find<QPushButton>("auth-session-sign-out-all"), Qt::LeftButton);
    QPushButton* cancel = nullptr;
    // The question appears some time after the press, so its button is polled for and stored by
    // the lambda.
    ASSERT_TRUE(spinUntil([&] { return (cancel = window_->findChild<QPushButton*>("auth-question-cancel")); }));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Waits until the first question has left the widget tree, so the search for the confirm
    // button below cannot meet its remains.
    ASSERT_TRUE(spinUntil([&] { return !window_->findChild<QPushButton*>("auth-question-cancel"); }));
    EXPECT_TRUE(auth()->state().isLoggedIn);
    QTest::mouseClick(find<QPushButton>("auth-session-sign-out-all"), Qt::LeftButton);
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (confirm = window_->findChild<QPushButton*>("auth-question-confirm")); }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The local sign-out and the request to the service are waited for one after the other, so
    // either may come first.
    ASSERT_TRUE(spinUntil([&] { return !auth()->state().isLoggedIn; }));
    ASSERT_TRUE(spinUntil([&] { return !service().requests("POST", "/api/auth/sessions/logout-all").isEmpty(); }));
}

TEST_F(AuthPagesTest, ResetPageRefusesTheReviewAccountAndGoesBackToLogin) {
    showRouter(QStringLiteral("/reset-password"));
    find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
    // The spaces around the number check that the page trims it before comparing. The other fields
    // are all filled in validly, so the number alone can keep the button disabled, and replacing
    // it with kPhone must enable it.
    type("reset-phone-field", QStringLiteral(" 13572468024 "));
    type("reset-code-field", QStringLiteral("123456"));
    type("reset-password-field", QStringLiteral("newpass"));
    type("reset-confirm-field", QStringLiteral("newpass"));
    EXPECT_FALSE(find<QPushButton>("reset-password-button")->isEnabled());
    type("reset-phone-field", kPhone);
    EXPECT_TRUE(find<QPushButton>("reset-password-button")->isEnabled());
    QTest::mouseClick(find<QPushButton>("reset-password-back"), Qt::LeftButton);
    EXPECT_EQ(router_->path(), QStringLiteral("/login"));
    // Covers the whole test: neither filling in the form nor going back contacts the service.
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(AuthPagesTest, ResetPageOpenedSignedInStartsWithTheUsersPhoneInEveryLanguage) {
    signIn();
    showRouter(QStringLiteral("/reset-password"));
    // The number comes from the signed-in user; nothing has been typed yet.
    EXPECT_EQ(find<QLineEdit>("reset-phone-field")->text(), kPhone);
    auto* field = window_->findChild<VerificationCodeField*>();
    // The prefilled number counts as entered, but consent is not assumed along with it.
    EXPECT_FALSE(field->canSendCode());
    find<QCheckBox>("auth-agreement-checkbox")->setChecked(true);
    EXPECT_TRUE(field->canSendCode());

    // A change of language builds the page again, prefill and consent kept.
    window_->setLocale(QLocale(QLocale::English));
    // Widgets are looked up again because the rebuild may have replaced those found earlier, such
    // as field. No events are processed in between, so the new page has to be in place when
    // setLocale returns.
    EXPECT_EQ(find<QLineEdit>("reset-phone-field")->text(), kPhone);
    EXPECT_TRUE(find<QCheckBox>("auth-agreement-checkbox")->isChecked());
    EXPECT_TRUE(window_->findChild<VerificationCodeField*>()->canSendCode());
    // The English text proves that the page was really rebuilt; without it the checks above would
    // also pass on an unchanged page.
    EXPECT_EQ(find<QPushButton>("reset-password-back")->text(), QStringLiteral("Back"));
}

TEST_F(AuthPagesTest, AgreementOpensTheDocumentAndLeavesTheConsentAsItWas) {
    showRouter(QStringLiteral("/login"));
    auto* consent = find<QCheckBox>("auth-agreement-checkbox");
    // Consent is given first, so a link press that also reached the checkbox would show up as a
    // lost tick at the end.
    consent->setChecked(true);
    QTest::mouseClick(find<QPushButton>("auth-user-agreement-link"), Qt::LeftButton);
    QLabel* body = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (body = window_->findChild<QLabel*>("legal-document-body")); }));
    // The first and the last words together show that the text was loaded to its end.
    EXPECT_TRUE(body->text().startsWith(QStringLiteral("欢迎使用Verdane App！")));
    EXPECT_TRUE(body->text().endsWith(QStringLiteral("最后更新：2026年6月27日")));
    EXPECT_TRUE(viewsSettled());
    // The long document keeps its whole height and scrolls.
    auto* scroll = window_->findChild<QScrollArea*>("legal-document-scroll-view");
    ASSERT_TRUE(scroll);
    // heightForWidth gives the height the wrapped text needs at its present width, so a smaller
    // label would cut off lines. A scroll bar maximum above 0 then means the text is taller than
    // the view.
    EXPECT_GE(body->height(), body->heightForWidth(body->width()));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Grabs the top-level window that holds the text, whether that is window_ or one of its own.
    body->window()->grab().save(galleryFolder() + QStringLiteral("/auth-user-agreement.png"));
    QTest::mouseClick(window_->findChild<QToolButton*>("legal-document-close"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !window_->findChild<QLabel*>("legal-document-body"); }));
    EXPECT_TRUE(consent->isChecked());
}

TEST(AuthSessionDeviceIconTest, PlatformAndNameChooseTheIcon) {
    struct Case {
        Json session;
        AuthDeviceKind kind;
    };
    // The platform is compared without regard to case, and a telling name wins over it: "My iPad"
    // on "windows" is a tablet. "iOS phone" matches but "bios box" does not, so "ios" inside
    // another word does not count. With nothing to go by, a session is unknown unless it is the
    // current one.
    const QList<Case> cases = {
        {{{"platform", "WINDOWS"}, {"deviceName", "Office"}}, AuthDeviceKind::computer},
        {{{"platform", "windows"}, {"deviceName", "My iPad"}}, AuthDeviceKind::tablet},
        {{{"deviceName", "bios box"}}, AuthDeviceKind::unknown},
        {{{"deviceName", "iOS phone"}}, AuthDeviceKind::iphone},
        {{{"deviceName", "小米 14"}}, AuthDeviceKind::android},
        {{{"deviceName", "thing"}, {"current", true}}, AuthDeviceKind::computer},
        {{{"deviceName", "thing"}}, AuthDeviceKind::unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(authSessionDeviceKind(AuthDeviceSession::fromJson(c.session)), c.kind) << c.session.dump();
    }
    // For the current session the second argument names the platform to fall back on, so the same
    // "thing" that was a computer above becomes an iPhone.
    EXPECT_EQ(authSessionDeviceKind(AuthDeviceSession::fromJson(Json{{"deviceName", "thing"}, {"current", true}}),
                                    QStringLiteral("ios")),
              AuthDeviceKind::iphone);
}

TEST(AuthDeviceSessionTest, ReadsTheKeysThePageUsesAndTakesOtherKindsAsAbsent) {
    struct Case {
        Json json;
        AuthDeviceSession read;
    };
    // A value of the wrong kind leaves its field at the default: "yes" is no bool, "1765" no
    // number, and 1 is not true. A fractional time loses its fraction, so 1765000000000.75 becomes
    // 1765000000000, which also needs more than 32 bits. An array in place of the object gives an
    // empty session.
    const QList<Case> cases = {
        {{{"deviceName", "Office"},
          {"platform", "windows"},
          {"active", true},
          {"lastRefreshedAt", 1765000000000},
          {"current", true},
          {"sessionId", "s1"}},
         {"Office", "windows", true, 1765000000000, true}},
        {{{"deviceName", 5}, {"platform", nullptr}, {"active", "yes"}, {"lastRefreshedAt", "1765"}, {"current", 1}},
         {}},
        {{{"lastRefreshedAt", 1765000000000.75}}, {.lastRefreshedAt = 1765000000000}},
        {Json::array({"Office"}), {}},
    };
    for (const Case& c : cases) {
        // Compares whole sessions, so a field that should have stayed at its default is checked
        // too. The extra "sessionId" key has to be ignored.
        EXPECT_EQ(AuthDeviceSession::fromJson(c.json), c.read) << c.json.dump();
    }
}

}  // namespace
}  // namespace verdane::test
