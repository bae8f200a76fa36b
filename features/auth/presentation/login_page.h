#pragma once
// The page of "/login": phone number with a password or an SMS code, consent
// to the two legal documents before anything is sent, links to registration
// and password reset, and the repair question when the stored sign-in data is
// damaged. A change from signed out to signed in renews the per-user entries
// and opens the home section.
#include "core/di/guard.h"
#include "features/auth/domain/auth_state.h"

#include <QCoroTask>
#include "features/auth/presentation/auth_localized_page.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace verdane {

class AuthAgreementRow;
class AuthController;
class AuthPageFrame;
class AuthPrimaryButton;
class AuthTextField;
class ProviderContainer;
class VerificationCodeField;

class LoginPage : public AuthLocalizedPage {
    Q_OBJECT
public:
    explicit LoginPage(ProviderContainer& container, QWidget* parent = nullptr);

    bool passwordMode() const { return passwordMode_; }
    bool canLogin() const;

protected:
    QWidget* buildContent() override;

private:
    void sync();
    void onState(const AuthState& state);
    void submit();
    QCoro::Task<bool> sendCode();
    static QCoro::Task<bool> confirmRepair(Guard<LoginPage> self);

    ProviderContainer& container_;
    std::shared_ptr<AuthController> controller_;
    AuthState previous_;
    bool passwordMode_ = true;
    bool consent_ = false;
    QLabel* sessionEnded_ = nullptr;
    QPushButton* modeSwitch_ = nullptr;
    AuthTextField* phone_ = nullptr;
    AuthTextField* password_ = nullptr;
    QWidget* passwordBlock_ = nullptr;
    VerificationCodeField* code_ = nullptr;
    AuthAgreementRow* agreement_ = nullptr;
    AuthPrimaryButton* button_ = nullptr;
    AuthPageFrame* frame_ = nullptr;
};

}  // namespace verdane
