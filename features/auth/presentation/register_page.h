#pragma once
// The page of "/register": phone number and SMS code, an optional password
// with its confirmation and an optional inviter's code (checked with the
// service before registering), consent before anything is sent.
#include "features/auth/domain/auth_state.h"

#include <QCoroTask>
#include "features/auth/presentation/auth_localized_page.h"

#include <QWidget>

#include <memory>

namespace verdane {

class AuthAgreementRow;
class AuthController;
class AuthPageFrame;
class AuthPrimaryButton;
class AuthTextField;
class ProviderContainer;
class VerificationCodeField;

class RegisterPage : public AuthLocalizedPage {
    Q_OBJECT
public:
    explicit RegisterPage(ProviderContainer& container, QWidget* parent = nullptr);
    bool canRegister() const;

    // Upper-case ASCII letters and digits, at most six.
    static QString formatInvitationCode(const QString& text);

protected:
    QWidget* buildContent() override;

private:
    void sync();
    void onState(const AuthState& state);
    QCoro::Task<> submit();
    QCoro::Task<bool> sendCode();
    bool validate();

    ProviderContainer& container_;
    std::shared_ptr<AuthController> controller_;
    bool consent_ = false;
    bool checkingInvitation_ = false;
    AuthTextField* phone_ = nullptr;
    VerificationCodeField* code_ = nullptr;
    AuthTextField* password_ = nullptr;
    AuthTextField* confirmation_ = nullptr;
    AuthTextField* invitation_ = nullptr;
    AuthAgreementRow* agreement_ = nullptr;
    AuthPrimaryButton* button_ = nullptr;
};

}  // namespace verdane
