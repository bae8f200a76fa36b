#pragma once
// The SMS code input of the sign-in pages with its send button and a
// 60-second resend countdown; its validation asks for a 6-character code. The
// button is disabled while the auth controller is busy or a countdown runs;
// without the page's permission it runs the page's blocked action, or is
// disabled when there is none.
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTimer;

namespace verdane {

class AuthController;
class AuthTextField;

struct VerificationCodeFieldParams {
    QLineEdit* phone = nullptr;
    std::function<QCoro::Task<bool>()> send;
    std::function<void()> onBlocked;
    std::function<void(const QString&)> onChanged;
};

class VerificationCodeField : public QWidget {
    Q_OBJECT
public:
    VerificationCodeField(std::shared_ptr<AuthController> controller, VerificationCodeFieldParams params,
                          QWidget* parent = nullptr);

    void setSendingAllowed(bool allowed);
    int countdown() const { return countdown_; }
    bool canSendCode() const;
    AuthTextField* field() const { return field_; }
    QPushButton* sendButton() const { return button_; }
    // One tick of the countdown (the timer's step; tests drive it directly).
    void tick();

private:
    void sync();
    void press();
    QCoro::Task<> sendCode();
    void startCountdown();

    std::shared_ptr<AuthController> controller_;
    VerificationCodeFieldParams params_;
    AuthTextField* field_ = nullptr;
    QPushButton* button_ = nullptr;
    QTimer* timer_ = nullptr;
    bool allowed_ = false;
    int countdown_ = 0;
};

}  // namespace verdane
