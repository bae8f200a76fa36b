/*
 * Builds the registration form and carries a press of its button through to the auth controller.
 * Edits, consent changes and controller states all end in sync(), which sets both buttons from
 * consent_, checkingInvitation_, the field texts and the controller's loading flag. submit() may
 * first wait for the invitation check and then hands over the account data; a resulting sign-in is
 * picked up in onState(), not in submit(). The field pointers are null until buildContent() has
 * run, so sync(), canRegister() and validate() must not run before it.
 */
#include "features/auth/presentation/register_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/locale_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "features/auth/presentation/auth_agreement_row.h"
#include "features/auth/presentation/auth_page_frame.h"
#include "features/auth/presentation/auth_page_support.h"
#include "features/auth/presentation/auth_text_field.h"
#include "features/auth/presentation/verification_code_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace verdane {

// Drops other characters instead of rejecting the text, so a code pasted with separators still
// works: "ab-12 cd9x" becomes "AB12CD", where the hyphen and the space are skipped and the loop
// stops once six characters are kept. The explicit ASCII ranges keep out accented letters and
// non-Latin digits, which QChar's own letter and digit tests would let through.
QString RegisterPage::formatInvitationCode(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (kept.size() == 6) {
            break;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            kept.append(c.toUpper());
        }
    }
    return kept;
}

// The form is built here rather than in the base constructor, where a virtual call could not reach
// this class's buildContent(). The closing sync() reads the fields, so it has to follow
// buildNow().
RegisterPage::RegisterPage(ProviderContainer& container, QWidget* parent)
    : AuthLocalizedPage(parent), container_(container), controller_(container.read(authControllerProvider)) {
    setObjectName(QStringLiteral("register-page"));
    controller_->listen(this, [this](const AuthState& state) { onState(state); });
    buildNow();
    sync();
}

QWidget* RegisterPage::buildContent() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto rebuild = [this](const QString&) { sync(); };

    phone_ = validatedPhoneField(this, rebuild);
    phone_->edit()->setObjectName(QStringLiteral("register-phone-field"));
    column->addWidget(phone_);

    // Reads the number straight from the phone's line edit, so phone_ has to be created before
    // this field.
    code_ = new VerificationCodeField(
        controller_,
        {.phone = phone_->edit(),
         .send = [this] { return sendCode(); },
         // A press before consent says why nothing is sent.
         .onBlocked = [this] { showConsentRequired(this); },
         .onChanged = rebuild},
        this);
    code_->field()->edit()->setObjectName(QStringLiteral("register-code-field"));
    column->addWidget(code_);

    password_ = validatedPasswordField(this, appInlineText(this, "密码（可选）", "密碼（可選）", "Password (optional)"),
                                       false, rebuild);
    password_->edit()->setObjectName(QStringLiteral("register-password-field"));
    column->addWidget(password_);

    confirmation_ = new AuthTextField(
        {.label = appInlineText(this, "确认密码（可选）", "確認密碼（可選）", "Confirm Password (optional)"),
         .obscure = true,
         .validator = [this](const QString& text) -> std::optional<QString> {
             // Without a password the confirmation is ignored, whatever it holds; canRegister()
             // applies the same rule, and the two must stay in step.
             if (!password_->text().isEmpty() && text != password_->text()) {
                 return appInlineText(this, "两次输入的密码不一致", "兩次輸入的密碼不一致", "Passwords do not match");
             }
             return std::nullopt;
         },
         .onChanged = rebuild});
    confirmation_->edit()->setObjectName(QStringLiteral("register-confirm-field"));
    column->addWidget(confirmation_);

    invitation_ = new AuthTextField(
        {.label = appInlineText(this, "邀请码（可选）", "邀請碼（可選）", "Invitation Code (optional)"),
         .hint = appInlineText(this, "请输入6位邀请码", "請輸入6位邀請碼", "Enter a 6-character code"),
         .validator = [this](const QString& text) -> std::optional<QString> {
             // Empty means no inviter. The formatter already caps the text at six characters, so
             // what fails here is a code of one to five.
             if (!text.isEmpty() && text.size() != 6) {
                 return appInlineText(this, "邀请码应为6位字母或数字", "邀請碼應為6位英文字母或數字",
                                      "Use 6 letters or numbers");
             }
             return std::nullopt;
         },
         .onChanged = rebuild,
         .formatter = &RegisterPage::formatInvitationCode});
    invitation_->edit()->setObjectName(QStringLiteral("register-invitation-field"));
    column->addWidget(invitation_);

    // consent_ belongs to the page and is only passed in as the row's starting value, so a row
    // built later shows the choice already made.
    agreement_ = new AuthAgreementRow(
        consent_,
        [this](bool value) {
            consent_ = value;
            sync();
        },
        this);
    column->addWidget(agreement_);
    button_ =
        new AuthPrimaryButton(QStringLiteral("register-button"), appInlineText(this, "注册", "註冊", "Register"), this);
    connect(button_, &QPushButton::clicked, this, [this] {
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle. Its outcome reaches the page through onState() and the messages in submit().
        auto running = submit();
        Q_UNUSED(running);
    });
    column->addWidget(button_);

    QPushButton* login =
        authLink(QStringLiteral("register-login-link"), appInlineText(this, "点击登录", "點擊登入", "Login"));
    connect(login, &QPushButton::clicked, this, [this] { authGo(this, QStringLiteral("/login")); });
    QWidget* footer = authFooter(appInlineText(this, "已有账户？", "已有帳號？", "Already have an account?"), login);

    auto* frame = new AuthPageFrame(
        {.key = QStringLiteral("register"),
         .title = [](const QWidget* w) { return appInlineText(w, "用户注册", "用戶註冊", "User Registration"); },
         .form = form,
         .footer = footer,
         .locale = container_.read(localeProvider)},
        this);
    // A new code field starts with sending not allowed, and the new button knows nothing of the
    // current state, so both are set once all the members point to the new widgets.
    sync();
    return frame;
}

// Decides from lengths and equality alone. With consent, an 11-character phone and a 6-character
// code, an empty password passes, "abc123" confirmed as "abc12" does not, and an invitation of
// three characters blocks the button. The password's own length is not looked at here; submit()
// runs the validators as well. A running invitation check also gives false, which keeps a second
// submit() from starting beside the first.
bool RegisterPage::canRegister() const {
    const QString password = password_->text();
    const int invitation = int(invitation_->text().size());
    return consent_ && phone_->text().size() == 11 && code_->field()->text().size() == 6 &&
           (password.isEmpty() || confirmation_->text() == password) && (invitation == 0 || invitation == 6) &&
           !controller_->state().isLoading && !checkingInvitation_;
}

// Consent alone opens the code field for sending; that field checks the phone's length and its
// countdown itself.
void RegisterPage::sync() {
    code_->setSendingAllowed(consent_);
    button_->setBusy(controller_->state().isLoading || checkingInvitation_);
    button_->setEnabled(canRegister());
}

// submit() ignores what registerAccount() returns, so this is where a successful registration
// leaves the page.
void RegisterPage::onState(const AuthState& state) {
    sync();
    if (state.isLoggedIn) {
        openHomeAfterSignIn(this, container_);
    }
    showOneShotMessages(this, *controller_, state);
}

// Each validate() call stands to the left of && so that it runs even after an earlier field has
// failed. Turned round, the first failure would skip the validators of the fields below it.
bool RegisterPage::validate() {
    bool valid = phone_->validate();
    valid = code_->field()->validate() && valid;
    valid = password_->validate() && valid;
    valid = confirmation_->validate() && valid;
    valid = invitation_->validate() && valid;
    return valid;
}

// The result tells the code field whether to start its resend countdown, so the early exits return
// false. The local controller pointer keeps the controller alive while the request runs, and no
// member is touched after the wait, so the page may close meanwhile.
QCoro::Task<bool> RegisterPage::sendCode() {
    if (!consent_) {
        showConsentRequired(this);
        co_return false;
    }
    if (phone_->text().size() != 11) {
        co_return false;
    }
    const std::shared_ptr<AuthController> controller = controller_;
    auto sending = controller->sendVerificationCode(phone_->text(), VerificationCodeType::registration);
    co_return co_await std::move(sending);
}

QCoro::Task<> RegisterPage::submit() {
    if (!canRegister() || !validate()) {
        co_return;
    }
    const auto self = guardOf(this);
    // The inputs are copied before the first wait, so what gets registered is what the fields held
    // at the press, even if they are edited during the invitation check.
    const QString phone = phone_->text();
    const QString code = code_->field()->text();
    const QString password = password_->text();
    const QString invitation = invitation_->text();
    const std::shared_ptr<AuthController> controller = controller_;
    if (!invitation.isEmpty()) {
        checkingInvitation_ = true;
        sync();
        auto checking = controller->checkInvitationCode(invitation);
        const std::optional<bool> accepted = co_await std::move(checking);
        // The page can be destroyed during the check, so the guard is tested before any member is
        // used.
        if (!self) {
            co_return;
        }
        // Cleared before the result is judged, so that both failure exits below leave the button
        // usable for another try.
        checkingInvitation_ = false;
        sync();
        // Three outcomes: no value means the check gave no answer, false means the code was
        // refused, and true falls through to registration.
        if (!accepted) {
            showAuthMessage(this,
                            appInlineText(this, "暂时无法验证邀请码，请稍后重试", "暫時無法驗證邀請碼，請稍後重試",
                                          "Unable to validate the invitation code right now. Please try again later."),
                            true);
            co_return;
        }
        if (!*accepted) {
            showAuthMessage(this,
                            appInlineText(this, "邀请码无效，请检查后重试", "邀請碼無效，請檢查後重試",
                                          "This invitation code is invalid. Please check it and try again."),
                            true);
            co_return;
        }
    }
    // Empty optional inputs go out as nullopt, which keeps "not given" distinct from an empty
    // string.
    auto registering =
        controller->registerAccount(phone, code, password.isEmpty() ? std::nullopt : std::optional(password),
                                    invitation.isEmpty() ? std::nullopt : std::optional(invitation));
    co_await std::move(registering);
}

}  // namespace verdane
