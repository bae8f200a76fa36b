#pragma once
// The page of "/reset-password": a new password for a phone number after an
// SMS code, consent first, never for the review test account. Opened signed
// in (from account security or the profile) its back link returns to the
// previous page; opened signed out it leads to "/login".
#include "features/auth/domain/auth_state.h"

#include <QCoroTask>
#include "features/auth/presentation/auth_localized_page.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace verdane {

class AuthController;
class AuthPrimaryButton;
class AuthTextField;
class ProviderContainer;
class VerificationCodeField;

class ResetPasswordPage : public AuthLocalizedPage {
    Q_OBJECT
public:
    explicit ResetPasswordPage(ProviderContainer& container, QWidget* parent = nullptr);
    bool canResetPassword() const;
    bool openedWhileSignedIn() const { return openedWhileSignedIn_; }

protected:
    QWidget* buildContent() override;

private:
    void sync();
    void onState(const AuthState& state);
    void submit();
    QCoro::Task<bool> sendCode();
    void showBlocked();
    void returnFromReset();
    bool sendingAllowed() const;
    QCoro::Task<> leaveAfterSuccess();

    ProviderContainer& container_;
    std::shared_ptr<AuthController> controller_;
    bool openedWhileSignedIn_;
    bool consent_ = false;
    AuthTextField* phone_ = nullptr;
    VerificationCodeField* code_ = nullptr;
    AuthTextField* password_ = nullptr;
    AuthTextField* confirmation_ = nullptr;
    AuthPrimaryButton* button_ = nullptr;
};

}  // namespace verdane
