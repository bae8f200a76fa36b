#pragma once
// "Signed-in devices": the account's sessions as the service knows them, this
// device's marked, a renewal of this device's sign-in on demand and the
// sign-out of every device. A sign-in from before device sessions is offered
// a fresh sign-in instead. Its controller reads and signs out.
#include "features/auth/domain/auth_device_session.h"

#include <QCoroTask>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class AuthSessionsController;
struct AuthSessionsState;
class ProviderContainer;

enum class AuthDeviceKind { tablet, iphone, android, computer, unknown };

// The kind of a session's device, by its platform and name; `hostPlatform` is the running system's.
AuthDeviceKind authSessionDeviceKind(const AuthDeviceSession& session,
                                     const QString& hostPlatform = QStringLiteral("windows"));
QIcon authSessionDeviceIcon(const AuthDeviceSession& session, const QColor& color);

class AuthSessionsPage : public QWidget {
    Q_OBJECT
public:
    // `onBack`: how the page leaves (shown as the app bar's back button); none without.
    explicit AuthSessionsPage(ProviderContainer& container, std::function<void()> onBack = {},
                              QWidget* parent = nullptr);

    bool loading() const;
    const QList<AuthDeviceSession>& sessions() const;
    // The failure line as shown, in the page's language.
    std::optional<QString> failureText() const;
    QCoro::Task<> load(bool renew = false);

private:
    void onState(const AuthSessionsState& state);
    void render();
    QCoro::Task<> signOutEverywhere();

    std::shared_ptr<AuthSessionsController> controller_;
    QVBoxLayout* content_ = nullptr;
    QLabel* failureLabel_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* sessionActions_ = nullptr;
    QWidget* legacyActions_ = nullptr;
    QPushButton* renew_ = nullptr;
    QPushButton* signOutAll_ = nullptr;
    QPushButton* signInAgain_ = nullptr;
    QWidget* list_ = nullptr;
};

}  // namespace verdane
