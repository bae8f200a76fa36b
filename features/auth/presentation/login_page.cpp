/*
 * Drives the sign-in form, where a phone number is combined with either a password or a
 * verification code. Both variants are built together and passwordMode_ decides which is visible.
 * Field edits, consent changes, mode switches and controller state changes all end in sync(),
 * which refreshes the form and enables the login button according to canLogin(). submit() only
 * starts the request; its outcome comes back through onState(), which opens the home page on the
 * change to signed in and passes the state on for messages.
 */
#include "features/auth/presentation/login_page.h"

#include "core/di/guard.h"
#include "core/widgets/diagnostics/diagnostic_entry.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/locale_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/auth/presentation/auth_agreement_row.h"
#include "features/auth/presentation/auth_icons.h"
#include "features/auth/presentation/auth_page_frame.h"
#include "features/auth/presentation/auth_page_support.h"
#include "features/auth/presentation/auth_text_field.h"
#include "features/auth/presentation/verification_code_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

LoginPage::LoginPage(ProviderContainer& container, QWidget* parent)
    : AuthLocalizedPage(parent), container_(container), controller_(container.read(authControllerProvider)) {
    setObjectName(QStringLiteral("login-page"));
    // Taken before listening, so a page created while already signed in does not mistake the first
    // notification for a new sign-in.
    previous_ = controller_->state();

    controller_->listen(this, [this](const AuthState& state) { onState(state); });
    // Called from this constructor because virtual calls in the base constructor would not reach
    // this class's buildContent(). The sync() after it needs the widgets created there.
    buildNow();
    sync();
}

QWidget* LoginPage::buildContent() {
    // Assigns the widget members anew, while consent_ and passwordMode_ belong to the page, so
    // running this again keeps the user's consent and chosen mode.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Connection help first: it shows only after repeated connection failures.
    column->addWidget(new DiagnosticEntry);
    // Why the last sign-in ended, when the service ended it.
    sessionEnded_ = new QLabel;
    sessionEnded_->setObjectName(QStringLiteral("login-session-ended"));
    sessionEnded_->setWordWrap(true);
    sessionEnded_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this)->scheme.error.name()));
    column->addWidget(sessionEnded_);

    modeSwitch_ = new QPushButton;
    modeSwitch_->setObjectName(QStringLiteral("login-mode-switch"));
    modeSwitch_->setFlat(true);
    // Right-to-left layout places the arrow after the text instead of before it.
    modeSwitch_->setLayoutDirection(Qt::RightToLeft);
    connect(modeSwitch_, &QPushButton::clicked, this, [this] {
        passwordMode_ = !passwordMode_;
        sync();
    });
    modeSwitch_->setIcon(verdaneGlyphIcon(auth_icons::arrowForward, AppTheme::of(this)->scheme.primary, 18));
    auto* switchRow = new QHBoxLayout;
    switchRow->addStretch(1);
    switchRow->addWidget(modeSwitch_);
    column->addLayout(switchRow);

    // Shared by the phone, password and code fields, so an edit in any of them re-evaluates the
    // login button.
    const auto rebuild = [this](const QString&) { sync(); };
    phone_ = new AuthTextField({.label = appInlineText(this, "手机号", "手機號碼", "Phone Number"),
                                .keyboard = AuthKeyboard::phone,
                                .onChanged = rebuild});
    phone_->edit()->setObjectName(QStringLiteral("login-phone-field"));
    column->addWidget(phone_);

    // Groups the password field with the forgot-password link, so that sync() shows or hides both
    // at once.
    passwordBlock_ = new QWidget;
    auto* passwordColumn = new QVBoxLayout(passwordBlock_);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    password_ = new AuthTextField(
        {.label = appInlineText(this, "密码", "密碼", "Password"), .obscure = true, .onChanged = rebuild});
    password_->edit()->setObjectName(QStringLiteral("login-password-field"));
    passwordColumn->addWidget(password_);
    QPushButton* forgot = authLink(QStringLiteral("login-forgot-password"),
                                   appInlineText(this, "忘记密码", "忘記密碼", "Forgot password"));
    connect(forgot, &QPushButton::clicked, this, [this] { authGo(this, QStringLiteral("/reset-password")); });
    passwordColumn->addWidget(forgot, 0, Qt::AlignRight);
    column->addWidget(passwordBlock_);

    // Built after phone_ because it is handed that field's line edit.
    code_ = new VerificationCodeField(
        controller_,
        {.phone = phone_->edit(),
         .send = [this] { return sendCode(); },
         // A press before consent says why nothing is sent.
         .onBlocked = [this] { showConsentRequired(this); },
         .onChanged = rebuild},
        this);
    code_->field()->edit()->setObjectName(QStringLiteral("login-code-field"));
    column->addWidget(code_);

    agreement_ = new AuthAgreementRow(
        consent_,
        [this](bool value) {
            consent_ = value;
            sync();
        },
        this);
    column->addWidget(agreement_);

    button_ = new AuthPrimaryButton(QStringLiteral("login-button"), appInlineText(this, "登录", "登入", "Login"), this);
    connect(button_, &QPushButton::clicked, this, &LoginPage::submit);
    column->addWidget(button_);

    QPushButton* registerLink =
        authLink(QStringLiteral("login-register-link"), appInlineText(this, "点击注册", "點擊註冊", "Register"));
    connect(registerLink, &QPushButton::clicked, this, [this] { authGo(this, QStringLiteral("/register")); });
    QWidget* footer = authFooter(appInlineText(this, "新用户？", "新用戶？", "New user?"), registerLink);

    frame_ = new AuthPageFrame(
        {.key = QStringLiteral("login"),
         .title = [](const QWidget* w) { return appInlineText(w, "用户登录", "用戶登入", "User Login"); },
         .form = form,
         .footer = footer,
         .locale = container_.read(localeProvider)},
        this);
    // Needs the widgets above to exist. It sets the mode label, the visible block and the button
    // state, which the construction code leaves at their defaults.
    sync();
    return frame_;
}

bool LoginPage::canLogin() const {
    // Conditions common to both modes: consent given, no request running and 11 characters in the
    // phone field.
    if (!consent_ || controller_->state().isLoading || phone_->text().size() != 11) {
        return false;
    }
    // Only the visible variant counts: a password needs at least 6 characters, a code exactly 6.
    // Five code digits keep the button disabled even if the hidden password field is filled.
    return passwordMode_ ? password_->text().size() >= 6 : code_->field()->text().size() == 6;
}

void LoginPage::sync() {
    const std::optional<AuthSessionProblem>& ended = controller_->sessions()->sessionEndReason();
    // The recorded reason may still be set after a new sign-in, so the notice also depends on
    // being signed out.
    sessionEnded_->setVisible(ended.has_value() && !controller_->state().isLoggedIn);
    if (ended) {
        sessionEnded_->setText(
            appInlineText(this, "登录已失效，请重新登录。本机记录会保留。", "登入已失效，請重新登入。本機紀錄會保留。",
                          "You were signed out: the service no longer accepts this sign-in. Sign in again; the "
                          "records on this device are kept.") +
            QStringLiteral(" (") + ended->code() + u')');
    }
    // The label names the mode a click leads to, not the current one.
    modeSwitch_->setText(passwordMode_
                             ? appInlineText(this, "使用短信验证码登录", "使用簡訊驗證碼登入", "Use SMS code login")
                             : appInlineText(this, "使用密码登录", "使用密碼登入", "Use password login"));
    passwordBlock_->setVisible(passwordMode_);
    code_->setVisible(!passwordMode_);
    // Without consent a press on the send control leads to the consent notice passed in
    // buildContent() instead of sending.
    code_->setSendingAllowed(consent_);
    button_->setBusy(controller_->state().isLoading);
    button_->setEnabled(canLogin());
}

void LoginPage::onState(const AuthState& state) {
    // Must be computed before previous_ is overwritten. It is true on the change from signed out
    // to signed in, so later updates while signed in do not open the home page again.
    const bool becameSignedIn = state.isLoggedIn && !previous_.isLoggedIn;
    previous_ = state;
    sync();
    if (becameSignedIn) {
        openHomeAfterSignIn(this, container_);
    }
    showOneShotMessages(this, *controller_, state);
}

void LoginPage::submit() {
    // Repeats the check behind the button's enabled state, so a direct call with incomplete input
    // or during a running request does nothing.
    if (!canLogin()) {
        return;
    }
    // Captures a guard instead of `this`, because the controller may ask for the repair after the
    // page has been destroyed.
    const auto repair = [self = guardOf(this)] { return confirmRepair(self); };
    if (passwordMode_) {
        // The task handle is dropped at the end of the block; progress and result reach the page
        // through the controller's state.
        auto running = controller_->loginWithPassword(phone_->text(), password_->text(), repair);
        Q_UNUSED(running);
    } else {
        auto running = controller_->loginWithCode(phone_->text(), code_->field()->text(), repair);
        Q_UNUSED(running);
    }
}

QCoro::Task<bool> LoginPage::sendCode() {
    // False tells the code field that nothing was sent.
    if (phone_->text().size() != 11) {
        co_return false;
    }
    // The local copy keeps the controller alive if the page goes away during the await, and no
    // page member is read after it.
    const std::shared_ptr<AuthController> controller = controller_;
    auto sending = controller->sendVerificationCode(phone_->text(), VerificationCodeType::login);
    co_return co_await std::move(sending);
}

QCoro::Task<bool> LoginPage::confirmRepair(Guard<LoginPage> self) {
    // Works through the guard parameter and no member, as the page may be gone by the time this is
    // called. A missing page counts as a refusal, so no repair is approved without the user's
    // answer.
    if (!self) {
        co_return false;
    }
    QWidget* page = self.get();
    auto asking = askAuthQuestion(
        page, appInlineText(page, "修复本机登录", "修復本機登入", "Repair sign-in on this device"),
        appInlineText(
            page,
            "这台设备保存的登录信息已损坏。验证账号成功后，将重新保存登录信息，并保留本机草稿。若之前有未完成的设备退出操作，登录后请在「登录设备」中核对。",
            "此裝置儲存的登入資訊已損壞。驗證帳號成功後，將重新儲存登入資訊，並保留本機草稿。若先前有未完成的裝置登出操作，登入後請在「登入裝置」中確認。",
            "The saved sign-in information is damaged. After your account is verified, Verdane will save a new "
            "sign-in and keep your local drafts. If a previous device sign-out was unfinished, review your "
            "signed-in devices afterward."),
        appInlineText(page, "取消", "取消", "Cancel"),
        appInlineText(page, "验证并登录", "驗證並登入", "Verify and sign in"));
    co_return co_await std::move(asking);
}

}  // namespace verdane
