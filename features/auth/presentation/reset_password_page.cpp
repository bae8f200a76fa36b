/*
 * Builds the password-reset form, sends the request through the auth controller and chooses where
 * to go afterwards. Edits, consent changes and controller states lead to sync(), which sets the
 * code field and the button from sendingAllowed() and canResetPassword(). submit() only starts the
 * request; onState() recognises its success message and starts a delayed move to "/login". Whether
 * the page was opened signed in is recorded once and decides the back link and the prefilled
 * phone.
 */
#include "features/auth/presentation/reset_password_page.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/locale_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/domain/test_account_policy.h"
#include "features/auth/presentation/auth_agreement_row.h"
#include "features/auth/presentation/auth_page_frame.h"
#include "features/auth/presentation/auth_page_support.h"
#include "features/auth/presentation/auth_text_field.h"
#include "features/auth/presentation/verification_code_field.h"
#include "core/patterns/anchored_expression.h"

#include <QCoroTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace verdane {
namespace {

const char* const kTestAccountMessage = "审核测试账号不支持重置密码，请使用预设密码登录。";

}  // namespace

// openedWhileSignedIn_ is read from controller_, so controller_ has to stay declared before it in
// the class. It is not updated later; returnFromReset() asks for the live sign-in state
// separately.
ResetPasswordPage::ResetPasswordPage(ProviderContainer& container, QWidget* parent)
    : AuthLocalizedPage(parent),
      container_(container),
      controller_(container.read(authControllerProvider)),
      openedWhileSignedIn_(controller_->state().isLoggedIn) {
    setObjectName(QStringLiteral("reset-password-page"));
    controller_->listen(this, [this](const AuthState& state) { onState(state); });
    buildNow();
    sync();
}

QWidget* ResetPasswordPage::buildContent() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto rebuild = [this](const QString&) { sync(); };

    phone_ = validatedPhoneField(this, rebuild);
    phone_->edit()->setObjectName(QStringLiteral("reset-phone-field"));
    column->addWidget(phone_);

    code_ = new VerificationCodeField(controller_,
                                      {.phone = phone_->edit(),
                                       .send = [this] { return sendCode(); },
                                       .onBlocked = [this] { showBlocked(); },
                                       .onChanged = rebuild},
                                      this);
    code_->field()->edit()->setObjectName(QStringLiteral("reset-code-field"));
    column->addWidget(code_);

    password_ = validatedPasswordField(this, appInlineText(this, "新密码", "新密碼", "New Password"), true, rebuild);
    password_->edit()->setObjectName(QStringLiteral("reset-password-field"));
    column->addWidget(password_);
    confirmation_ = new AuthTextField(
        {.label = appInlineText(this, "确认新密码", "確認新密碼", "Confirm New Password"),
         .obscure = true,
         .validator = [this](const QString& text) -> std::optional<QString> {
             // Unlike an optional confirmation, an empty one is an error here, and it gets its own
             // message before the comparison.
             if (text.isEmpty()) {
                 return appInlineText(this, "请确认新密码", "請確認新密碼", "Please confirm the new password");
             }
             if (text != password_->text()) {
                 return appInlineText(this, "两次输入的密码不一致", "兩次輸入的密碼不一致", "Passwords do not match");
             }
             return std::nullopt;
         },
         .onChanged = rebuild});
    confirmation_->edit()->setObjectName(QStringLiteral("reset-confirm-field"));
    column->addWidget(confirmation_);

    column->addWidget(new AuthAgreementRow(
        consent_,
        [this](bool value) {
            consent_ = value;
            sync();
        },
        this));
    button_ = new AuthPrimaryButton(QStringLiteral("reset-password-button"),
                                    appInlineText(this, "重置密码", "重設密碼", "Reset Password"), this);
    connect(button_, &QPushButton::clicked, this, &ResetPasswordPage::submit);
    column->addWidget(button_);

    const QString back = openedWhileSignedIn_ ? appInlineText(this, "返回", "返回", "Back")
                                              : appInlineText(this, "返回登录页", "返回登入頁", "Back to login");
    QPushButton* backLink = authLink(QStringLiteral("reset-password-back"), back);
    connect(backLink, &QPushButton::clicked, this, &ResetPasswordPage::returnFromReset);
    QWidget* footer = authFooter({}, backLink);

    auto* frame = new AuthPageFrame(
        {.key = QStringLiteral("reset-password"),
         .title = [](const QWidget* w) { return appInlineText(w, "重置密码", "重設密碼", "Reset Password"); },
         .form = form,
         .footer = footer,
         .locale = container_.read(localeProvider)},
        this);
    // Filled in last: the phone's change callback reaches every field.
    static const QRegularExpression mainlandNumber = anchoredExpression(QStringLiteral("1[0-9]{10}"));
    // Only a plain number is filled in: 1 followed by ten digits. A masked one such as
    // "138****0000" has no eleven digits in a row, so the field stays empty for the user to type.
    if (const auto& user = controller_->state().userInfo;
        openedWhileSignedIn_ && user && mainlandNumber.match(user->phoneNumber).hasMatch()) {
        phone_->setText(user->phoneNumber);
    }
    sync();
    return frame;
}

// Depends on the phone text as well as on consent, so it has to be evaluated again through sync()
// after each phone edit.
bool ResetPasswordPage::sendingAllowed() const { return consent_ && !TestAccountPolicy::isTestAccount(phone_->text()); }

// The button needs the whole form filled: a code of exactly 6 characters and a password of at
// least 6 that equals its confirmation. "abc12" entered twice matches but has only five
// characters, so the button stays disabled.
bool ResetPasswordPage::canResetPassword() const {
    return consent_ && !TestAccountPolicy::isTestAccount(phone_->text()) && phone_->text().size() == 11 &&
           code_->field()->text().size() == 6 && password_->text().size() >= 6 &&
           confirmation_->text() == password_->text() && !controller_->state().isLoading;
}

void ResetPasswordPage::sync() {
    code_->setSendingAllowed(sendingAllowed());
    button_->setBusy(controller_->state().isLoading);
    button_->setEnabled(canResetPassword());
}

// Missing consent is reported before the test account, so a user with both problems hears about
// consent first. Whenever sendingAllowed() is false, one of the two branches applies.
void ResetPasswordPage::showBlocked() {
    if (!consent_) {
        showConsentRequired(this);
    } else if (TestAccountPolicy::isTestAccount(phone_->text())) {
        showAuthMessage(this, QString::fromUtf8(kTestAccountMessage), true, std::chrono::seconds(4));
    }
}

// Repeats the checks behind the button, so the permission is judged on the phone text at the
// moment of sending. False leaves the code field without a countdown. The local pointer keeps the
// controller alive through the wait.
QCoro::Task<bool> ResetPasswordPage::sendCode() {
    if (!sendingAllowed()) {
        showBlocked();
        co_return false;
    }
    if (phone_->text().size() != 11) {
        co_return false;
    }
    const std::shared_ptr<AuthController> controller = controller_;
    auto sending = controller->sendVerificationCode(phone_->text(), VerificationCodeType::resetPassword);
    co_return co_await std::move(sending);
}

// Consent and the test account are checked again before the fields, so a blocked request gives its
// reason instead of field errors.
void ResetPasswordPage::submit() {
    if (!sendingAllowed()) {
        showBlocked();
        return;
    }
    // The calls are ordered so that a failed field does not stop the later ones from being
    // validated.
    bool valid = phone_->validate();
    valid = code_->field()->validate() && valid;
    valid = password_->validate() && valid;
    valid = confirmation_->validate() && valid;
    if (!valid) {
        return;
    }
    // Dropping the task does not stop the request; the result comes back as a controller state in
    // onState().
    auto running = controller_->resetPassword(phone_->text(), code_->field()->text(), password_->text());
    Q_UNUSED(running);
}

void ResetPasswordPage::onState(const AuthState& state) {
    sync();
    // Read before showOneShotMessages() receives the controller, so the decision to leave does not
    // depend on what that call does with the message.
    const bool succeeded = state.verificationMessage == QLatin1String("auth_reset_password_success");
    showOneShotMessages(this, *controller_, state);
    if (succeeded) {
        auto leaving = leaveAfterSuccess();
        Q_UNUSED(leaving);
    }
}

// Waits one second before changing pages, which leaves the success message on screen for a moment.
// The page may be closed in that time, so the guard is taken before the wait and tested after it.
QCoro::Task<> ResetPasswordPage::leaveAfterSuccess() {
    const auto self = guardOf(this);
    auto waiting = QCoro::sleepFor(std::chrono::seconds(1));
    co_await std::move(waiting);
    if (self) {
        authGo(self.get(), QStringLiteral("/login"));
    }
}

// Going back needs both the recorded and the live sign-in state. Still signed in, it pops to the
// previous page, or opens "/profile" when there is nothing to pop. If the session ended while the
// page was open, it leads to "/login", just as for a page opened signed out.
void ResetPasswordPage::returnFromReset() {
    if (openedWhileSignedIn_ && *container_.read(isLoggedInProvider)) {
        if (!authPop(this)) {
            authGo(this, QStringLiteral("/profile"));
        }
        return;
    }
    authGo(this, QStringLiteral("/login"));
}

}  // namespace verdane
