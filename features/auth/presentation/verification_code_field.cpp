/*
 * Combines the code input with a send button whose state follows four inputs: the page's
 * permission, the phone's length, the controller's loading flag and the countdown. Changes to them
 * end in sync(), the one place that sets the button's text and enabled state. A press goes through
 * press() to sendCode(), which awaits the page's send callback and starts the countdown only when
 * that returns true.
 */
#include "features/auth/presentation/verification_code_field.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/presentation/auth_text_field.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Checks length only, so six letters would pass. The widget is captured to look up the message
// texts and must live as long as the returned rule.
std::function<std::optional<QString>(const QString&)> verificationCodeRule(QWidget* texts) {
    return [texts](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) {
            return appInlineText(texts, "请输入验证码", "請輸入驗證碼", "Please enter the verification code");
        }
        if (text.size() != 6) {
            return appInlineText(texts, "请输入6位验证码", "請輸入6位驗證碼",
                                 "Please enter the 6-digit verification code");
        }
        return std::nullopt;
    };
}

}  // namespace

VerificationCodeField::VerificationCodeField(std::shared_ptr<AuthController> controller,
                                             VerificationCodeFieldParams params, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)), params_(std::move(params)), timer_(new QTimer(this)) {
    // Created before the text field, which takes it as its trailing widget.
    button_ = new QPushButton;
    button_->setObjectName(QStringLiteral("verification-code-send-button"));
    button_->setMinimumSize(112, 44);
    field_ = new AuthTextField({.label = appInlineText(this, "验证码", "驗證碼", "Verification code"),
                                .keyboard = AuthKeyboard::number,
                                .validator = verificationCodeRule(this),
                                .onChanged = params_.onChanged,
                                .trailing = button_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_);

    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &VerificationCodeField::tick);
    connect(button_, &QPushButton::clicked, this, &VerificationCodeField::press);
    if (params_.phone) {
        connect(params_.phone, &QLineEdit::textChanged, this, &VerificationCodeField::sync);
    }
    controller_->listen(this, [this](const AuthState&) { sync(); });
    sync();
}

void VerificationCodeField::setSendingAllowed(bool allowed) {
    allowed_ = allowed;
    sync();
}

// Leaves out the controller's loading flag; sync() and press() test that themselves.
bool VerificationCodeField::canSendCode() const {
    return allowed_ && params_.phone && params_.phone->text().size() == 11 && countdown_ == 0;
}

void VerificationCodeField::sync() {
    const bool busy = controller_->state().isLoading;
    // Without permission the button stays pressable if there is a blocked action to run. With
    // permission but a 10-character phone it is disabled.
    const bool actionable = !busy && countdown_ == 0 && (allowed_ ? canSendCode() : bool(params_.onBlocked));
    button_->setEnabled(actionable);
    // Pressable but muted while the code cannot be sent: a press says why.
    if (const bool muted = !canSendCode(); button_->property("muted").toBool() != muted) {
        button_->setProperty("muted", muted);
        // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the style
        // is applied again, and only when the value really differs.
        button_->style()->unpolish(button_);
        button_->style()->polish(button_);
    }
    if (busy) {
        button_->setText(QStringLiteral("…"));
    } else if (countdown_ < 1) {
        button_->setText(appInlineText(this, "获取验证码", "取得驗證碼", "Get code"));
    } else {
        button_->setText(QString::number(countdown_) + QLatin1Char('s'));
    }
}

void VerificationCodeField::press() {
    if (controller_->state().isLoading || countdown_ > 0) {
        return;
    }
    if (!allowed_) {
        if (params_.onBlocked) {
            params_.onBlocked();
        }
        return;
    }
    if (canSendCode()) {
        auto sending = sendCode();
        Q_UNUSED(sending);
    }
}

QCoro::Task<> VerificationCodeField::sendCode() {
    if (!canSendCode() || !params_.send) {
        co_return;
    }
    const auto self = guardOf(this);
    bool sent = false;
    // A failed request counts as not sent: no countdown starts, and the user can press again at
    // once.
    try {
        auto sending = params_.send();
        sent = co_await std::move(sending);
    } catch (...) {
        sent = false;
    }
    // The field may have been destroyed during the wait, so members are reached only through the
    // guard.
    if (sent && self) {
        self->startCountdown();
    }
}

void VerificationCodeField::startCountdown() {
    countdown_ = 60;
    timer_->start();
    sync();
}

// The step from 1 goes straight to 0 and stops the timer. Starting from 60, 59 ticks lead down to
// 1 and the 60th frees the button. A call at 0 leaves it at 0.
void VerificationCodeField::tick() {
    if (countdown_ > 1) {
        --countdown_;
    } else {
        timer_->stop();
        countdown_ = 0;
    }
    sync();
}

}  // namespace verdane
