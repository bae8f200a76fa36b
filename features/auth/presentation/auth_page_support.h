#pragma once
// Small pieces the sign-in pages share: moving through the router, the
// one-shot failure and notice messages, a yes/no question, the primary button
// with its busy state, and the underlined text link.
#include "core/error/failure.h"

#include <QCoroTask>
#include <QPushButton>
#include <QString>

#include <chrono>

namespace verdane {

class ProviderContainer;

struct AuthState;

// Goes to `location` through the router showing `from`; nothing outside a router.
void authGo(QWidget* from, const QString& location);
// After a sign-in: renews the per-user entries, selects the first main section
// and opens the home section.
void openHomeAfterSignIn(QWidget* from, ProviderContainer& container);
void authPush(QWidget* from, const QString& location);
// Pops the page when the router has one below it; false otherwise.
bool authPop(QWidget* from);

// The notice text of a verification message key ("auth_verification_code_sent", ...).
QString authNoticeText(const QWidget* context, const QString& key);
void showAuthFailure(QWidget* context, const Failure& failure);
void showAuthMessage(QWidget* context, const QString& text, bool error,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
// The red message that asks for consent to the user agreement and privacy policy first.
void showConsentRequired(QWidget* context);
// Shows the state's failure and notice once, then clears them in the controller.
template <typename Controller>
void showOneShotMessages(QWidget* context, Controller& controller, const AuthState& state);

// Asks with an adaptive alert dialog; true only for the confirm button.
QCoro::Task<bool> askAuthQuestion(QWidget* context, QString title, QString message, QString cancel, QString confirm);

// The page's full-width main button: its label, or a small spinner while busy.
class AuthPrimaryButton : public QPushButton {
    Q_OBJECT
public:
    AuthPrimaryButton(QString key, QString label, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    void setLabel(QString label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
    bool busy_ = false;
    int angle_ = 0;
    int timer_ = 0;
    void timerEvent(QTimerEvent* event) override;
};

// An underlined link in the primary colour.
QPushButton* authLink(const QString& key, const QString& text);

// The centred row under a form: an optional question (empty for none) and its link.
QWidget* authFooter(const QString& question, QPushButton* link);

}  // namespace verdane

#include "features/auth/domain/auth_state.h"

namespace verdane {

template <typename Controller>
void showOneShotMessages(QWidget* context, Controller& controller, const AuthState& state) {
    if (state.failure) {
        showAuthFailure(context, *state.failure);
        controller.clearError();
    }
    if (!state.verificationMessage.isEmpty()) {
        showAuthMessage(context, authNoticeText(context, state.verificationMessage), false);
        controller.clearVerificationMessage();
    }
}

}  // namespace verdane
