#pragma once
// "Signed-in devices": the account's sessions as the service knows them, this
// device's marked, a renewal of this device's sign-in on demand and the
// sign-out of every device. A sign-in from before device sessions is offered
// a fresh sign-in instead.
#include "core/json/json.h"

#include <QCoroTask>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class AuthController;
class AuthSessionService;
class HttpClient;
class ProviderContainer;

enum class AuthDeviceKind { tablet, iphone, android, computer, unknown };

// The kind of a session's device, by its platform and name; `hostPlatform` is the running system's.
AuthDeviceKind authSessionDeviceKind(const Json& session, const QString& hostPlatform = QStringLiteral("windows"));
QIcon authSessionDeviceIcon(const Json& session, const QColor& color);

class AuthSessionsPage : public QWidget {
    Q_OBJECT
public:
    // `onBack`: how the page leaves (shown as the app bar's back button); none without.
    explicit AuthSessionsPage(ProviderContainer& container, std::function<void()> onBack = {},
                              QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    const std::vector<Json>& sessions() const { return sessions_; }
    std::optional<QString> failureText() const;
    QCoro::Task<> load(bool renew = false);

private:
    void render();
    QCoro::Task<> signOutEverywhere();
    std::optional<QString> contextKey() const;

    ProviderContainer& container_;
    std::shared_ptr<AuthSessionService> sessions_store_;
    std::shared_ptr<AuthController> controller_;
    std::shared_ptr<HttpClient> client_;
    std::vector<Json> sessions_;
    bool loading_ = true;
    std::optional<QString> failure_;
    QVBoxLayout* content_;
    QLabel* failureLabel_;
    QLabel* notice_;
    QWidget* sessionActions_;
    QWidget* legacyActions_;
    QPushButton* renew_;
    QPushButton* signOutAll_;
    QPushButton* signInAgain_;
    QWidget* list_;
};

}  // namespace verdane
